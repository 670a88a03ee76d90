// RequestFrame: where one HTTP/1.x request ends in the bytes a client has sent so far, judged before
// any of it is parsed or handled, so that a client that sends too much, too slowly or without a
// length is answered by the connection loop and never reaches a worker.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace awc::service {

struct RequestLimits {
  std::size_t max_head_bytes = 16 * 1024;  // request line and header lines with their line ends
  int max_header_lines = 100;
  std::size_t max_body_bytes = 64 * 1024;
};

struct RequestFrame {
  enum class State { Incomplete, Complete, Refused };
  State state = State::Incomplete;
  std::size_t length = 0;  // Complete: bytes of the head and the body
  int status = 0;          // Refused: the 4xx status to answer with
  std::string reason;      // Refused: why, for the answer and the log
  // From the request line, once it is there; for the log.
  std::string method;
  std::string target;
  bool head_complete = false;
  // The head asks for "100 Continue" before it sends a body that has not arrived yet.
  bool awaits_continue = false;
};

// Judges the start of bytes. A head ends at the first empty line, every line ended by CRLF. The body
// is Content-Length bytes; a request with a Transfer-Encoding, and a POST, PUT or PATCH without a
// Content-Length, are refused with 411, as are heads over the limits (431) and bodies over the
// limit (413, known from the head alone). A head that RFC 9112 has a server refuse is refused with
// 400: a line ended by a bare LF, a blank between a header name and its colon, a folded
// (obs-fold) header line, a CR that does not end a line, a NUL.
RequestFrame FrameRequest(std::string_view bytes, const RequestLimits& limits);

// The standard reason phrase of the statuses the connection loop answers with itself.
const char* StatusPhrase(int status);

// A complete answer with a plain-text body and "Connection: close".
std::string PlainAnswer(int status, const std::string& text);

}  // namespace awc::service
