/*
 * Chooses the address a station is played from by testing the start of each candidate.
 */
#include "stations/RadioBrowserStation.h"

#include <string_view>

namespace awc::stations {
namespace {

bool IsWebAddress(std::string_view address) {
  const auto starts_with_case_blind = [address](std::string_view prefix) {
    if (address.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      const char c = address[i];
      // Only the address is lowered, so prefix must be given in lower case.
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i]) return false;
    }
    return true;
  };
  return starts_with_case_blind("http://") || starts_with_case_blind("https://");
}

}  // namespace

std::string RadioBrowserStation::StreamUrl() const {
  if (IsWebAddress(url_resolved)) return url_resolved;
  if (IsWebAddress(url)) return url;
  return {};
}

}  // namespace awc::stations
