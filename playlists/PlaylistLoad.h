// Playlists loaded from where they are: a local file read in pieces, or an address fetched with
// the bounds of every other download, each piece read as it arrives; neither is ever held whole.
// Each call blocks, so it belongs on a worker thread (app/JobThread.h), whose answer the window
// takes through the window-message layer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/http/PlatformHttp.h"
#include "playlists/PlaylistReader.h"

namespace awc::playlists {

// Largest playlist read, from a file or an address: 200,000 channels take some 50 MiB.
inline constexpr std::size_t kMaxPlaylistBytes = std::size_t{256} << 20;

// Bounds of a playlist download: 10 s for the connection and then between any two pieces of the
// reply, 2 min for the whole download, kMaxPlaylistBytes, 3 redirects.
inline constexpr platform::DownloadBounds kPlaylistDownloadBounds{10000, 120000, kMaxPlaylistBytes, 3};

// Asked between pieces, on the thread that loads; true stops the load with kCancelled.
using CancelCheck = std::function<bool()>;

PlaylistResult LoadPlaylistFile(const std::filesystem::path& file, const CancelCheck& cancelled = {});
// url: an http(s) address; relative addresses in the playlist resolve against it, also when a
// redirect led elsewhere (the client tells only the body).
PlaylistResult FetchPlaylist(const std::string& url,
                             const platform::DownloadBounds& bounds = kPlaylistDownloadBounds,
                             const CancelCheck& cancelled = {});
// What --playlist names: an http(s) address, else a local path. A file:// URL from the desktop is
// the windows' to turn into its path, as their toolkit reads URLs.
PlaylistResult LoadPlaylist(const std::string& file_or_url, const CancelCheck& cancelled = {});

}  // namespace awc::playlists
