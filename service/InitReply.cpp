#include "service/InitReply.h"

#include <zlib.h>

#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "data/TVSerializeUnit.h"
#include "data/TVTransferUnit.h"
#include "service/VersionCompare.h"

namespace awc::service {
namespace {

constexpr char kProgramName[] = "AirwaveConsole";

std::string Compress(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not compress the reply");
  }
  out.resize(size);
  return out;
}

std::string Reply(std::initializer_list<std::pair<const char*, std::string>> entries,
                  const std::string& key) {
  TVArr3 table;
  for (const auto& [name, value] : entries) table.AddValue(name, value);
  return PackReply(table, key);
}

}  // namespace

std::string PackReply(const TVArr3& table, const std::string& keyPhrase) {
  std::string scrambled;
  TVTransfer::XorWithKey(TVSerialize().Serialize(table, "a"), keyPhrase, scrambled);
  return std::string(kProgramName) + ":Begin" + Compress(scrambled) + kProgramName + ":End";
}

InitReplies::InitReplies(const std::string& minVersion, const std::string& errorMessage,
                         const std::string& message, const std::string& keyPhrase)
    : minVersion_(minVersion),
      refused_(Reply({{"error", "1"}, {"errormsg", errorMessage}}, keyPhrase)),
      // An empty map would read as a failed exchange, so a reply without a message still says error 0.
      accepted_(message.empty() ? Reply({{"error", "0"}}, keyPhrase)
                                : Reply({{"error", "0"}, {"message", "1"}, {"msg", message}}, keyPhrase)) {}

const std::string& InitReplies::For(const std::string& version) const {
  return !minVersion_.empty() && IsOlderVersion(version, minVersion_) ? refused_ : accepted_;
}

}  // namespace awc::service
