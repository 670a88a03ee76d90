// Reads an XMLTV guide as its bytes arrive, plain XML or gzip (told apart by the first two bytes),
// parsed as a stream with expat and never held whole, into a Guide of the programmes within
// kGuideWindow of the moment it is read. A guide that breaks off keeps what was read before.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "guide/Guide.h"

namespace guide {

enum class GuideStatus {
  kComplete,     // the whole guide was read
  kIncomplete,   // it stopped partway (damaged, cut off, over a limit): what came before is kept
  kNotXmltv,     // the bytes are no XMLTV guide (another document, not XML, empty): nothing kept
  kUnavailable,  // no guide came at all (a file that does not open, a download that fails)
};

struct GuideLoad {
  std::shared_ptr<const Guide> guide;  // never null; without channels unless kComplete or kIncomplete
  GuideStatus status = GuideStatus::kUnavailable;
  // A line for the status list: how many programmes were kept, and for a guide that stopped
  // partway, where and why.
  std::string message;
  std::size_t programmes_read = 0;  // programmes the guide gave, kept or not
  // When to read the guide again: an hour before its programmes run out (at the end of its window,
  // or sooner when it reaches less far ahead), but not within kShortestRefresh of reading it; after
  // kShortestRefresh when it was not read completely.
  std::chrono::sys_seconds refresh_at;
};

inline constexpr std::chrono::minutes kShortestRefresh{30};

class XmltvReader {
 public:
  // A stretch of bytes in which the parser finds nothing to hand over (a tag, attribute or
  // comment this long) stops the reading, as the parser would hold it all in memory.
  static constexpr std::size_t kMaxTokenBytes = std::size_t{1} << 20;
  // The longest title or display name kept; a longer one is cut at a character's boundary.
  static constexpr std::size_t kMaxTextBytes = 256;

  // The guide's window starts at now.
  explicit XmltvReader(std::chrono::sys_seconds now);
  ~XmltvReader();
  XmltvReader(const XmltvReader&) = delete;
  XmltvReader& operator=(const XmltvReader&) = delete;

  // Reads the next bytes of the guide, cut anywhere. False once the reader has stopped (the guide
  // is damaged, is no XMLTV guide or is over a limit): further bytes would be let go.
  bool Feed(std::string_view bytes);
  bool Stopped() const;
  // The end of the bytes: the guide and what became of it. Once; the reader is spent afterwards.
  GuideLoad Finish();
  // The bytes stop for a reason outside them (a download that failed partway, the caller ending
  // the read), said in reason: what was read is kept, as for a guide that breaks off. A reader
  // that had stopped of itself gives its own reason. Once, instead of Finish.
  GuideLoad Abandon(std::string_view reason);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace guide
