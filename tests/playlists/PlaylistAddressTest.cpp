/*
 * Pins two decisions about the address of an entry: what it becomes when joined to the place of
 * its playlist, or that it cannot be played, and whether it names a sound file. The tables run row
 * by row, and a row needs nothing from the others.
 */
#include <gtest/gtest.h>

#include <string>

#include "playlists/PlaylistAddress.h"

namespace {

TEST(PlaylistAddress, TakesWebAndLocalAddressesAndResolvesRelativeOnesAgainstThePlaylist) {
  struct AddressCase {
    const char* location;
    const char* ref;
    const char* address;  // "" when the entry has none to play
  };
  const AddressCase cases[] = {
      {"", "http://a/b.m3u8", "http://a/b.m3u8"},
      {"", "HTTPS://a/b", "HTTPS://a/b"},
      {"", "http://", ""},
      {"", "rtmp://x/live", ""},
      {"", "udp://@239.0.0.1:1234", ""},
      {"", "plugin://plugin.video.x/?id=1", ""},
      {"", "relative.mp3", ""},
      {"", "/media/tv/one.ts", "/media/tv/one.ts"},
      {"", "file:///home/u/song.mp3", "file:///home/u/song.mp3"},
      {"", "file://localhost/home/u/song.mp3", "file://localhost/home/u/song.mp3"},
      {"", "file://other-host/share/song.mp3", ""},
      {"/lists/tv.m3u", "ch/one.ts", "/lists/ch/one.ts"},
      {"/lists/sub/tv.m3u", "../media/./two.ts", "/lists/media/two.ts"},
      {"/lists/tv.m3u", "/srv/three.ts", "/srv/three.ts"},
      {"/lists/tv.m3u", "mms://x/y", ""},
      {"http://h/lists/tv.m3u", "ch/1.m3u8", "http://h/lists/ch/1.m3u8"},
      {"http://h/lists/tv.m3u?key=1", "../x.m3u8", "http://h/x.m3u8"},
      {"http://h/lists/tv.m3u", "/etc/passwd", "http://h/etc/passwd"},
      {"https://h/tv.m3u", "//cdn.example.org/x", "https://cdn.example.org/x"},
      {"https://h/tv.m3u", "udp://@239.0.0.1:1234", ""},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(std::string(c.location) + " + " + c.ref);
    const awc::playlists::PlaylistAddress resolver(c.location);
    std::string scratch;
    EXPECT_EQ(resolver.Resolve(c.ref, scratch), c.address);
  }
}

// Letter case, query and fragment do not matter, and only the end of the path counts: h.mp3 as a
// host and a.mp3 as a folder both give false.
TEST(PlaylistAddress, SoundFilesAreToldByTheirEnding) {
  const std::pair<const char*, bool> cases[] = {
      {"http://h/a.mp3", true},        {"http://h/a.MP3?x=1", true},   {"http://h/live.aac#t", true},
      {"/music/s.flac", true},         {"file:///m/s.opus", true},     {"http://h/a.m3u8", false},
      {"http://h/mp3", false},         {"http://h.mp3/stream", false}, {"http://h/a.ts", false},
      {"http://h/a.mp3/index", false}, {"http://h/x.mp4", false},      {"http://h/", false},
  };
  for (const auto& [address, sound] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(awc::playlists::NamesAudioFile(address), sound);
  }
}

}  // namespace
