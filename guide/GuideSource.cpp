/*
 * Carries a guide's bytes from a file or the network into an XmltvReader, which does the parsing,
 * and returns the GuideLoad it gives. Each load makes its own reader, feeds it piece by piece and
 * ends it once: with Finish when the bytes ended or the reader stopped of itself, with Abandon
 * when the source failed or the caller cancelled. The source's name then goes in front of the
 * reader's message.
 */
#include "guide/GuideSource.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "awc_build_config.h"
#include "platform/http/PlatformHttp.h"

namespace guide {
namespace {

struct FileCloser {
  // unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches
  // fclose.
  void operator()(std::FILE* file) const { std::fclose(file); }
};

GuideLoad Named(const std::string& source, GuideLoad load) {
  load.message = "guide " + source + ": " + load.message;
  return load;
}

}  // namespace

GuideLoad LoadGuideFile(const std::filesystem::path& file, std::chrono::sys_seconds now,
                        const GuideCancelCheck& cancelled) {
  XmltvReader reader(now);
  const std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(file.c_str(), "rb"));
  if (!stream)
    return Named(file.string(), reader.Abandon(std::string("cannot open it: ") + std::strerror(errno)));
  std::array<char, 64 * 1024> piece;
  while (true) {
    if (cancelled && cancelled()) return Named(file.string(), reader.Abandon("its reading was cancelled"));
    const std::size_t read = std::fread(piece.data(), 1, piece.size(), stream.get());
    if (read > 0 && !reader.Feed(std::string_view(piece.data(), read))) break;
    // A short count means the end or an error, and ferror tells which. A file of exactly 64 KiB
    // fills the first read and ends on a second one that gives 0 bytes.
    if (read < piece.size()) {
      if (std::ferror(stream.get()))
        return Named(file.string(), reader.Abandon(std::string("cannot read it: ") + std::strerror(errno)));
      break;
    }
  }
  return Named(file.string(), reader.Finish());
}

GuideLoad DownloadGuide(const std::string& url, std::chrono::sys_seconds now,
                        const GuideCancelCheck& cancelled, const platform::DownloadBounds& bounds) {
  platform::HttpClient client;
  client.SetUserAgent(awc::build::kUserAgent);
  client.SetBounds(bounds);
  if (cancelled) client.SetCancelCheck(cancelled);
  XmltvReader reader(now);
  std::size_t received = 0;
  const bool whole = client.GetStreamed(url, [&](std::string_view piece) {
    received += piece.size();
    return reader.Feed(piece);
  });
  if (whole || reader.Stopped()) return Named(url, reader.Finish());
  // GetStreamed's bool does not say why it ended, so the check is asked again; it must go on
  // answering true once it has.
  if (cancelled && cancelled()) return Named(url, reader.Abandon("its download was cancelled"));
  // The cap is shown in whole MiB: the default 2 << 30 bytes, shifted right by 20, gives 2048.
  return Named(url,
               reader.Abandon(received == 0 ? std::string("it could not be downloaded")
                                            : "its download broke off after " + std::to_string(received) +
                                                  " bytes (the server failed, went quiet or sent more than " +
                                                  std::to_string(bounds.max_reply_bytes >> 20) + " MiB)"));
}

GuideLoad LoadGuide(const std::string& file_or_url, std::chrono::sys_seconds now,
                    const GuideCancelCheck& cancelled) {
  if (file_or_url.starts_with("http://") || file_or_url.starts_with("https://"))
    return DownloadGuide(file_or_url, now, cancelled);
  return LoadGuideFile(file_or_url, now, cancelled);
}

}  // namespace guide
