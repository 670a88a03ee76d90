#include "service/RequestFrame.h"

#include <charconv>

namespace awc::service {
namespace {

// Folds only A to Z, so the result does not depend on the locale and bytes outside ASCII must
// match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Works on its own copy of the frame, so a method and target already read stay in the refusal for
// the log.
RequestFrame Refuse(RequestFrame frame, int status, std::string reason) {
  frame.state = RequestFrame::State::Refused;
  frame.status = status;
  frame.reason = std::move(reason);
  return frame;
}

// What the header lines say about the body.
struct BodyHeaders {
  bool has_length = false;
  bool bad_length = false;
  std::size_t length = 0;
  bool has_transfer_encoding = false;
  bool expects_continue = false;
};

// Why RFC 9112 has a server refuse this line of a head, or null. Each of these is read one way
// here and may be read another way by the parser behind or by a proxy in front (a name with a
// blank before its colon, a folded value, a CR that one reader ends a line at and another keeps),
// which is how two readers come to disagree on where a request ends.
const char* Malformed(std::string_view line, bool header) {
  if (line.find('\r') != std::string_view::npos) return "a bare CR in the request head";
  if (line.find('\0') != std::string_view::npos) return "a NUL in the request head";
  if (!header) return nullptr;
  if (line.front() == ' ' || line.front() == '\t') return "a folded header line";
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0 && (line[colon - 1] == ' ' || line[colon - 1] == '\t'))
    return "whitespace between a header name and its colon";
  return nullptr;
}

void ReadHeaderLine(std::string_view line, BodyHeaders& body) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;  // a line the parser behind skips, as it is read here
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = TrimBlanks(line.substr(colon + 1));
  if (EqualsIgnoringCase(name, "Content-Length")) {
    std::size_t length = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    const bool valid = !value.empty() && error == std::errc() && end == value.data() + value.size();
    // Two lengths that differ would let this loop and the parser behind disagree on the body.
    if (!valid || (body.has_length && body.length != length)) body.bad_length = true;
    body.has_length = true;
    body.length = length;
  } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
    body.has_transfer_encoding = true;
  } else if (EqualsIgnoringCase(name, "Expect")) {
    body.expects_continue = EqualsIgnoringCase(value, "100-continue");
  }
}

bool MayCarryBody(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "PATCH";
}

}  // namespace

RequestFrame FrameRequest(std::string_view bytes, const RequestLimits& limits) {
  RequestFrame frame;
  BodyHeaders body;
  std::size_t line_start = 0;
  int lines = 0;
  while (true) {
    const std::size_t line_end = bytes.find('\n', line_start);
    const std::size_t head_so_far = line_end == std::string_view::npos ? bytes.size() : line_end + 1;
    if (head_so_far > limits.max_head_bytes) {
      return Refuse(frame, 431, "request head over " + std::to_string(limits.max_head_bytes) + " bytes");
    }
    if (line_end == std::string_view::npos) return frame;
    std::string_view line = bytes.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    // The parser behind skips a header line that ends in a bare LF, so this loop and it would read
    // different heads from the same bytes.
    if (line.empty() || line.back() != '\r')
      return Refuse(frame, 400, "a line of the head not ended by CRLF");
    line.remove_suffix(1);
    if (const char* why = Malformed(line, lines > 0 && !line.empty())) return Refuse(frame, 400, why);
    if (lines == 0) {
      const std::size_t space = line.find(' ');
      frame.method = std::string(line.substr(0, space));
      if (space != std::string_view::npos) {
        const std::string_view rest = line.substr(space + 1);
        frame.target = std::string(rest.substr(0, rest.find(' ')));
      }
    } else if (line.empty()) {
      break;
    } else {
      if (lines > limits.max_header_lines) {
        return Refuse(frame, 431, "more than " + std::to_string(limits.max_header_lines) + " header lines");
      }
      ReadHeaderLine(line, body);
    }
    ++lines;
  }
  frame.head_complete = true;
  const std::size_t head_bytes = line_start;
  if (body.has_transfer_encoding)
    return Refuse(frame, 411, "a Transfer-Encoding instead of a Content-Length");
  if (body.bad_length) return Refuse(frame, 400, "unreadable Content-Length");
  if (!body.has_length && MayCarryBody(frame.method)) return Refuse(frame, 411, "no Content-Length");
  if (body.length > limits.max_body_bytes) {
    return Refuse(frame, 413,
                  "body of " + std::to_string(body.length) + " bytes over the limit of " +
                      std::to_string(limits.max_body_bytes));
  }
  if (bytes.size() - head_bytes < body.length) {
    frame.awaits_continue = body.expects_continue;
    return frame;
  }
  frame.state = RequestFrame::State::Complete;
  frame.length = head_bytes + body.length;
  return frame;
}

const char* StatusPhrase(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

std::string PlainAnswer(int status, const std::string& text) {
  // The newline is added before the size is taken, so "ok" is announced as 3 bytes.
  const std::string body = text + "\n";
  return "HTTP/1.1 " + std::to_string(status) + " " + StatusPhrase(status) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace awc::service
