#include "service/FeedbackListing.h"

namespace awc::service {

std::string EscapeForListing(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string FeedbackListingHeader() { return "id\treceived\taddress\tver\tname\temail\tcomment"; }

std::string FormatFeedbackLine(const StoredFeedback& row) {
  const FeedbackMessage& m = row.message;
  return std::to_string(row.id) + "\t" + EscapeForListing(row.received_at) + "\t" +
         EscapeForListing(row.remote_address) + "\t" + EscapeForListing(m.ver) + "\t" +
         EscapeForListing(m.name) + "\t" + EscapeForListing(m.email) + "\t" + EscapeForListing(m.comment);
}

}  // namespace awc::service
