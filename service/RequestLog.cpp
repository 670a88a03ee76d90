#include "service/RequestLog.h"

#include <chrono>
#include <ctime>

namespace awc::service {
namespace {

std::string UtcNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  // Fills the caller's struct, where gmtime would share one buffer among the threads.
  gmtime_r(&seconds, &parts);
  char text[32];
  std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
  return text;
}

std::string Escaped(const std::string& text, bool escape_blank) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Read as unsigned, so bytes from 0x80 up compare as large values and kHex gets an index from 0
  // to 15. A newline, 0x0A, becomes \x0A.
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7f || c == '\\' || (escape_blank && c == ' ')) {
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string EscapeForLog(const std::string& text) { return Escaped(text, false); }

std::string EscapeLogField(const std::string& text) { return Escaped(text, true); }

std::string FormatRequestLine(const RequestRecord& record) {
  std::string line = UtcNow() + " " + EscapeLogField(record.remote_address) + " " +
                     EscapeLogField(record.method) + " " + EscapeLogField(record.path) + " " +
                     std::to_string(record.status) + " in=" + std::to_string(record.body_bytes) +
                     " out=" + std::to_string(record.reply_bytes);
  if (!record.note.empty()) line += " " + EscapeForLog(record.note);
  return line;
}

void RequestLog::Write(const RequestRecord& record) { WriteText(FormatRequestLine(record)); }

void RequestLog::WriteText(const std::string& line) {
  awc::MutexLock guard(lock_);
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

}  // namespace awc::service
