// Reading a guide from where it is: a file, or an http(s) address fetched with the bounds of the
// program's other downloads but a far larger cap, as guides run to hundreds of megabytes. The
// calls block, for up to the deadline of its download bounds, so the windows make them on a thread
// of their own (TJobThread).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "guide/XmltvReader.h"
#include "platform/http/PlatformHttp.h"

namespace guide {

// 15 s for connecting and then for each wait for the next byte; 10 min for the whole download
// (2 GiB at some 4 MB/s); 3 redirects. The cap counts the bytes as they come (gzip or plain).
// Pages and playlists are capped at a few MiB; a guide is read as it arrives and never held, so
// its cap is only there to end a download that does not end.
inline constexpr platform::DownloadBounds kGuideDownloadBounds{15000, 600000, std::size_t{2} << 30, 3};

// Asked between pieces of the read (from a file, at least every 64 KiB; from the network, also at
// least once a second while none arrive), on the thread that reads; true ends the read, which
// keeps what it had read, as for a guide cut off.
using GuideCancelCheck = std::function<bool()>;

// The guide in file, read as of now. Its message starts with the file's name.
GuideLoad LoadGuideFile(const std::filesystem::path& file, std::chrono::sys_seconds now,
                        const GuideCancelCheck& cancelled = {});
// The guide at url (http or https), read as of now as it arrives. Its message starts with url.
GuideLoad DownloadGuide(const std::string& url, std::chrono::sys_seconds now,
                        const GuideCancelCheck& cancelled = {},
                        const platform::DownloadBounds& bounds = kGuideDownloadBounds);
// DownloadGuide for an http:// or https:// address, LoadGuideFile for anything else.
GuideLoad LoadGuide(const std::string& file_or_url, std::chrono::sys_seconds now,
                    const GuideCancelCheck& cancelled = {});

}  // namespace guide
