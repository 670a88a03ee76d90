// RequestLog: one line per request, safe to write from the server's worker threads.
#pragma once

#include <cstdio>
#include <string>

#include "core/ThreadSafety.h"

namespace awc::service {

// Bytes outside printable ASCII, and "\", as \xHH, so that a client's text can never start a new line
// or drive a terminal.
std::string EscapeForLog(const std::string& text);
// The same, and blanks as \x20 too: a field of the line (address, method, path) stays one field, so
// a path cannot carry a status or byte counts of its own.
std::string EscapeLogField(const std::string& text);

struct RequestRecord {
  std::string remote_address;
  std::string method;
  std::string path;
  int status = 0;
  std::size_t body_bytes = 0;   // request body
  std::size_t reply_bytes = 0;  // response body
  std::string note;             // what the handler did, e.g. "stored 12" or why it refused
};

// "<UTC time> <address> <method> <path> <status> in=<bytes> out=<bytes> [note]", all client texts
// escaped; the note is last, so its blanks cannot shift the fields before it.
std::string FormatRequestLine(const RequestRecord& record);

class RequestLog {
 public:
  explicit RequestLog(std::FILE* out) : out_(out) {}
  void Write(const RequestRecord& record) AWC_EXCLUDES(lock_);  // any thread
  void WriteText(const std::string& line) AWC_EXCLUDES(lock_);  // any thread

 private:
  awc::Mutex lock_;  // keeps lines whole when several workers log at once
  std::FILE* const out_ AWC_PT_GUARDED_BY(lock_);
};

}  // namespace awc::service
