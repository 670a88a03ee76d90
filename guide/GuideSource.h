// Reading a guide from where it is: a file, or an http(s) address fetched with the bounds of the
// program's other downloads but a far larger cap, as guides run to hundreds of megabytes. The
// calls block, for up to GuideDownloadLimits::deadline_ms, so the windows make them on a thread
// of their own (TJobThread).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "guide/XmltvReader.h"

namespace guide {

struct GuideDownloadLimits {
  int read_timeout_ms = 15000;  // connecting, then each wait for the next byte
  int deadline_ms = 600000;     // the whole download: 2 GiB at some 4 MB/s
  // The most bytes taken, as they come (gzip or plain). Pages and playlists are capped at a few
  // MiB; a guide is read as it arrives and never held, so its cap is only there to end a
  // download that does not end.
  std::size_t max_bytes = std::size_t{2} << 30;
  int max_redirects = 3;
};

// Asked between pieces of the read (from a file, at least every 64 KiB; from the network, also at
// least once a second while none arrive), on the thread that reads; true ends the read, which
// keeps what it had read, as for a guide cut off.
using GuideCancelCheck = std::function<bool()>;

// The guide in file, read as of now. Its message starts with the file's name.
GuideLoad LoadGuideFile(const std::filesystem::path& file, std::chrono::sys_seconds now,
                        const GuideCancelCheck& cancelled = {});
// The guide at url (http or https), read as of now as it arrives. Its message starts with url.
GuideLoad DownloadGuide(const std::string& url, std::chrono::sys_seconds now,
                        const GuideCancelCheck& cancelled = {}, const GuideDownloadLimits& limits = {});
// DownloadGuide for an http:// or https:// address, LoadGuideFile for anything else.
GuideLoad LoadGuide(const std::string& file_or_url, std::chrono::sys_seconds now,
                    const GuideCancelCheck& cancelled = {});

}  // namespace guide
