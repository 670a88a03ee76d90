/*
 * Passes a playlist's bytes piece by piece from a local file or a web address to a PlaylistReader,
 * whose Finish makes the result. Both loaders keep one order: Feed until the bytes end or it
 * returns false, Fail if the source broke off, then Finish, on failing paths too. Cancelling is
 * polled before each file read, and handed to the HTTP client for a download.
 */
#include "playlists/PlaylistLoad.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "awc_build_config.h"
#include "platform/http/PlatformHttp.h"
#include "playlists/PlaylistAddress.h"

namespace awc::playlists {
namespace {

// Large enough that the reads cost little beside the reading, small enough to stay in the cache.
constexpr std::size_t kFileChunkBytes = 256 * 1024;

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Rounds down to whole units: 1536 KiB reads "1 MiB", and anything under 1 KiB "0 KiB".
std::string SizeText(std::size_t bytes) {
  return bytes >= (std::size_t{1} << 20) ? std::to_string(bytes >> 20) + " MiB"
                                         : std::to_string(bytes >> 10) + " KiB";
}

}  // namespace

PlaylistResult LoadPlaylistFile(const std::filesystem::path& file, const CancelCheck& cancelled) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  PlaylistReader reader(file.string(), error ? file.string() : absolute.string());
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(file.c_str(), "rb"));
  if (!in) {
    reader.Fail(PlaylistError::kUnreadable, file.string() + " cannot be opened: " + std::strerror(errno));
    return reader.Finish();
  }
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  // The size is only passed on as an expectation; when it can't be had, reading goes on without
  // it.
  if (!error) reader.ExpectBytes(size);
  std::vector<char> chunk(kFileChunkBytes);
  std::size_t total = 0;
  while (true) {
    if (cancelled && cancelled()) {
      reader.Fail(PlaylistError::kCancelled, "reading " + file.string() + " was stopped");
      break;
    }
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in.get());
    // fread gives 0 both at the end and on an error, and ferror tells them apart; a short read
    // before either is still fed.
    if (got == 0) {
      if (std::ferror(in.get())) {
        reader.Fail(PlaylistError::kUnreadable, file.string() + " cannot be read: " + std::strerror(errno));
      }
      break;
    }
    total += got;
    // Counts the bytes really read, so a file that grows meanwhile is still bounded. Tested before
    // Feed, so the piece that crosses the cap is not passed on.
    if (total > kMaxPlaylistBytes) {
      reader.Fail(PlaylistError::kTooLarge,
                  file.string() + " is larger than a playlist may be (" + SizeText(kMaxPlaylistBytes) + ")");
      break;
    }
    if (!reader.Feed(std::string_view(chunk.data(), got))) break;
  }
  return reader.Finish();
}

PlaylistResult FetchPlaylist(const std::string& url, const platform::DownloadBounds& bounds,
                             const CancelCheck& cancelled) {
  platform::HttpClient client;
  client.SetUserAgent(awc::build::kUserAgent);
  // The transfer stops at the cap, and each piece is read as it comes: nothing is held whole.
  client.SetBounds(bounds);
  if (cancelled) client.SetCancelCheck(cancelled);
  PlaylistReader reader(url, url);
  // Tells a stop asked for by the reader from a failed transfer; without it, a refusal could be
  // reported below as a download failure.
  bool refused = false;
  const bool fetched = client.GetStreamed(url, [&](std::string_view piece) {
    refused = !reader.Feed(piece);
    return !refused;
  });
  if (!fetched && !refused) {
    // GetStreamed returns just a bool, so the check is asked again to tell a cancelled transfer
    // from a failed one.
    if (cancelled && cancelled()) {
      reader.Fail(PlaylistError::kCancelled, "fetching " + url + " was stopped");
    } else {
      reader.Fail(PlaylistError::kDownloadFailed,
                  url + " gave no playlist: no answer, an error status, more than " +
                      SizeText(bounds.max_reply_bytes) + " or more than " +
                      std::to_string(bounds.deadline_ms / 1000) + " s");
    }
  }
  return reader.Finish();
}

PlaylistResult LoadPlaylist(const std::string& file_or_url, const CancelCheck& cancelled) {
  if (IsWebAddress(file_or_url)) return FetchPlaylist(file_or_url, kPlaylistDownloadBounds, cancelled);
  return LoadPlaylistFile(file_or_url, cancelled);
}

}  // namespace awc::playlists
