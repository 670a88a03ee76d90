#include "service/RequestFrame.h"

#include <charconv>

namespace awc::service {
namespace {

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

RequestFrame Refuse(RequestFrame frame, int status, std::string reason) {
  frame.state = RequestFrame::State::Refused;
  frame.status = status;
  frame.reason = std::move(reason);
  return frame;
}

// What the header lines say about the body.
struct BodyHeaders {
  bool hasLength = false;
  bool badLength = false;
  std::size_t length = 0;
  bool hasTransferEncoding = false;
  bool expectsContinue = false;
};

void ReadHeaderLine(std::string_view line, BodyHeaders& body) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;  // the parser behind answers 400 for it
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = TrimBlanks(line.substr(colon + 1));
  if (EqualsIgnoringCase(name, "Content-Length")) {
    std::size_t length = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    const bool valid = !value.empty() && error == std::errc() && end == value.data() + value.size();
    // Two lengths that differ would let this loop and the parser behind disagree on the body.
    if (!valid || (body.hasLength && body.length != length)) body.badLength = true;
    body.hasLength = true;
    body.length = length;
  } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
    body.hasTransferEncoding = true;
  } else if (EqualsIgnoringCase(name, "Expect")) {
    body.expectsContinue = EqualsIgnoringCase(value, "100-continue");
  }
}

bool MayCarryBody(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "PATCH";
}

}  // namespace

RequestFrame FrameRequest(std::string_view bytes, const RequestLimits& limits) {
  RequestFrame frame;
  BodyHeaders body;
  std::size_t lineStart = 0;
  int lines = 0;
  while (true) {
    const std::size_t lineEnd = bytes.find('\n', lineStart);
    const std::size_t headSoFar = lineEnd == std::string_view::npos ? bytes.size() : lineEnd + 1;
    if (headSoFar > limits.maxHeadBytes) {
      return Refuse(frame, 431, "request head over " + std::to_string(limits.maxHeadBytes) + " bytes");
    }
    if (lineEnd == std::string_view::npos) return frame;
    std::string_view line = bytes.substr(lineStart, lineEnd - lineStart);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lineStart = lineEnd + 1;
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
      if (lines > limits.maxHeaderLines) {
        return Refuse(frame, 431, "more than " + std::to_string(limits.maxHeaderLines) + " header lines");
      }
      ReadHeaderLine(line, body);
    }
    ++lines;
  }
  frame.headComplete = true;
  const std::size_t headBytes = lineStart;
  if (body.hasTransferEncoding) return Refuse(frame, 411, "a Transfer-Encoding instead of a Content-Length");
  if (body.badLength) return Refuse(frame, 400, "unreadable Content-Length");
  if (!body.hasLength && MayCarryBody(frame.method)) return Refuse(frame, 411, "no Content-Length");
  if (body.length > limits.maxBodyBytes) {
    return Refuse(frame, 413,
                  "body of " + std::to_string(body.length) + " bytes over the limit of " +
                      std::to_string(limits.maxBodyBytes));
  }
  if (bytes.size() - headBytes < body.length) {
    frame.awaitsContinue = body.expectsContinue;
    return frame;
  }
  frame.state = RequestFrame::State::Complete;
  frame.length = headBytes + body.length;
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
  const std::string body = text + "\n";
  return "HTTP/1.1 " + std::to_string(status) + " " + StatusPhrase(status) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace awc::service
