// HLS stations: a live HLS audio stream made by ffmpeg (MPEG-TS or fragmented MP4 segments),
// served on 127.0.0.1, directly and behind a master playlist; it plays, its fill level climbs as
// at the start of any station, and Stop leaves nothing running. Segments made by ffmpeg at test
// time, in playlists the test writes, show what real stations add: discontinuities, encrypted
// segments, titles in ID3 tags.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include "playback/TVAudioUnit.h"
#include "tests/audio/AudioTestConstants.h"
#include "tests/audio/AudioTestHarness.h"
#include "tests/audio/FaultServer.h"

namespace {

using H = AudioTestHarness;

constexpr int kLiveWaitMs = 20000;  // ffmpeg writes its first segments in real time

// An empty folder of the suite's own for name.
std::string TestFolder(const std::string& name) {
  const std::string folder = AWC_BINARY_DIR "/test-runtime/audio_fault_tests/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// ffmpeg encoding `seconds` of the 440 Hz tone with audio_options into segments of one second,
// folder/PREFIX0.EXT, folder/PREFIX1.EXT and so on, in format; the count written.
int MakeSegments(const std::string& folder, const std::string& prefix, const std::string& audio_options,
                 const std::string& format = "mpegts", const std::string& ext = "ts", int seconds = 6) {
  const std::string make =
      "ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i sine=frequency=440:sample_rate=44100 -t " +
      std::to_string(seconds) + " " + audio_options + " -f segment -segment_time 1 -segment_format " +
      format + " " + folder + "/" + prefix + "%d." + ext;
  if (std::system(make.c_str()) != 0) return 0;
  int count = 0;
  while (std::filesystem::exists(folder + "/" + prefix + std::to_string(count) + "." + ext)) ++count;
  return count;
}

// Replaces the file whole, as a server publishes a live playlist: a reader sees the old text
// or the new one. The test server does not serve the temporary name, which starts with a dot.
void Publish(const std::string& folder, const std::string& name, const std::string& text) {
  std::ofstream(folder + "/." + name) << text;
  std::filesystem::rename(folder + "/." + name, folder + "/" + name);
}

std::string HlsHead(int sequence = 0) {
  return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" +
         std::to_string(sequence) + "\n";
}

std::string SegmentLine(const std::string& name) { return "#EXTINF:1.0,\n" + name + "\n"; }

// The samples from the first to the last that is not silent, less the first 0.1 s: the
// encoder's first frame decodes to near silence (its priming).
std::vector<std::int16_t> SoundOf(const std::vector<std::int16_t>& samples) {
  auto loud = [](std::int16_t s) { return std::abs(s) >= 64; };
  auto first = std::find_if(samples.begin(), samples.end(), loud);
  auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  if (last - first <= kSampleRate / 10) return {};
  return std::vector<std::int16_t>(first + kSampleRate / 10, last);
}

// ffmpeg writing a live HLS stream of a 440 Hz tone into a folder of its own.
class LiveHls {
 public:
  LiveHls(const std::string& name, const std::vector<std::string>& segment_options)
      : folder_(TestFolder(name)) {
    std::istringstream command(
        "ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i sine=frequency=440:sample_rate=44100 "
        "-ac 2 -c:a aac -b:a 128k -f hls -hls_time 1 -hls_list_size 6 -hls_flags delete_segments");
    std::vector<std::string> args{std::istream_iterator<std::string>(command), {}};
    args.insert(args.end(), segment_options.begin(), segment_options.end());
    args.push_back(folder_ + "/live.m3u8");
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execvp("ffmpeg", argv.data());
      _exit(127);
    }
  }
  ~LiveHls() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Folder() const { return folder_; }
  // The live playlist lists at least count segments.
  bool HasSegments(int count) const {
    std::ifstream in(folder_ + "/live.m3u8");
    std::stringstream text;
    text << in.rdbuf();
    int segments = 0;
    for (std::size_t at = text.str().find("#EXTINF"); at != std::string::npos;
         at = text.str().find("#EXTINF", at + 1))
      ++segments;
    return segments >= count;
  }

 private:
  std::string folder_;
  pid_t pid_ = -1;
};

struct HlsCase {
  const char* name;
  std::vector<std::string> segment_options;
  bool behind_master;  // the station's address is a master playlist naming the live one
};
void PrintTo(const HlsCase& value, std::ostream* out) { *out << value.name; }

class HlsTest : public EngineTest, public ::testing::WithParamInterface<HlsCase> {};

TEST_P(HlsTest, PlaysTheLiveStream) {
  const HlsCase& hls = GetParam();
  LiveHls live(hls.name, hls.segment_options);
  FaultServer server;
  server.AddFolder("/hls", live.Folder());
  server.AddFile("/master.m3u8", "application/vnd.apple.mpegurl",
                 "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=140000,CODECS=\"mp4a.40.2\"\nhls/live.m3u8\n");
  ASSERT_TRUE(H::PumpUntil([&] { return live.HasSegments(3); }, kLiveWaitMs))
      << "ffmpeg wrote no live playlist";

  H::Engine().Play(server.Url(hls.behind_master ? "/master.m3u8" : "/hls/live.m3u8"));
  const std::uintmax_t started_at = H::CaptureSize();
  auto recent = [] {
    std::uintmax_t size = H::CaptureSize();
    return H::CaptureLeft(size > kBytesPerSecond ? size - kBytesPerSecond : 0);
  };
  // A full second of the tone, segment after segment without a gap between them.
  ASSERT_TRUE(H::PumpUntil(
      [&] {
        std::vector<std::int16_t> second = recent();
        return std::abs(FrequencyOf(second) - 440) < 15 && Rms(second) > 1000 && LongestSilenceMs(second) < 5;
      },
      kLiveWaitMs))
      << H::Trace(H::Notices()) << ", heard " << FrequencyOf(recent()) << " Hz at RMS " << Rms(recent())
      << ", silent for " << LongestSilenceMs(recent()) << " ms";
  // Playing on across the segments that ffmpeg adds meanwhile.
  ASSERT_TRUE(H::PumpUntil([&] { return H::CaptureSize() > started_at + kBytesPerSecond * 4; }, kLiveWaitMs));
  const std::vector<std::int16_t> heard = H::CaptureLeft(started_at);
  auto first_sound = std::find_if(heard.begin(), heard.end(), [](std::int16_t s) { return s != 0; });
  // The encoder's first frame decodes to near silence (its priming): counted from 0.1 s on.
  ASSERT_GT(heard.end() - first_sound, kSampleRate / 10);
  first_sound += kSampleRate / 10;
  EXPECT_LT(LongestSilenceMs(std::vector<std::int16_t>(first_sound, heard.end())), 5.0);
  EXPECT_TRUE(H::Trace(H::Notices()).starts_with("0 2+")) << H::Trace(H::Notices());
  std::vector<unsigned> levels;
  for (const Notice& notice : H::Notices()) {
    if (notice.code == kAudioBuffering) levels.push_back(static_cast<unsigned>(std::stoul(notice.text)));
  }
  ASSERT_FALSE(levels.empty());
  EXPECT_GE(levels.back(), 76u);
  EXPECT_LE(levels.back(), 100u);
  EXPECT_FALSE(H::Has(kAudioFailed));
}

INSTANTIATE_TEST_SUITE_P(
    Ffmpeg, HlsTest,
    ::testing::Values(HlsCase{"TransportStreamSegments", {}, false},
                      HlsCase{"FragmentedMp4Segments", {"-hls_segment_type", "fmp4"}, false},
                      HlsCase{"BehindAMasterPlaylist", {}, true}),
    [](const ::testing::TestParamInfo<HlsCase>& param) { return std::string(param.param.name); });

// Two live variants of one station, 192 and 32 kbit/s, the higher listed first: over a link
// thinner than the first, the stream moves down to the second, and back up once the link
// recovers, playing on.
class HlsVariantTest : public EngineTest {};

TEST_F(HlsVariantTest, MovesDownOnAThinLinkAndBackUp) {
  LiveHls high("VariantHigh", {"-b:a", "192k"});
  LiveHls low("VariantLow", {"-b:a", "32k"});
  FaultServer server;
  server.AddFolder("/high", high.Folder());
  server.AddFolder("/low", low.Folder());
  server.AddFile("/master.m3u8", "application/vnd.apple.mpegurl",
                 "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=200000\nhigh/live.m3u8\n"
                 "#EXT-X-STREAM-INF:BANDWIDTH=40000\nlow/live.m3u8\n");
  ASSERT_TRUE(H::PumpUntil([&] { return high.HasSegments(3) && low.HasSegments(3); }, kLiveWaitMs))
      << "ffmpeg wrote no live playlists";
  auto segments = [&](const char* variant) { return server.Requests(variant, ".ts"); };

  H::Engine().Play(server.Url("/master.m3u8"));
  ASSERT_TRUE(H::PumpUntil([&] { return segments("/high/") >= 4; }, kLiveWaitMs)) << H::Trace(H::Notices());
  EXPECT_EQ(segments("/low/"), 0);
  // 96 kbit/s: half of what the first variant needs, three times what the second does.
  server.LimitRate(12000);
  ASSERT_TRUE(H::PumpUntil([&] { return segments("/low/") >= 3; }, kLiveWaitMs)) << H::Trace(H::Notices());
  server.LimitRate(0);
  const int high_before = segments("/high/");
  ASSERT_TRUE(H::PumpUntil([&] { return segments("/high/") > high_before; }, kLiveWaitMs))
      << H::Trace(H::Notices());

  const std::uintmax_t back_up_at = H::CaptureSize();
  ASSERT_TRUE(H::PumpUntil([&] { return H::CaptureSize() > back_up_at + kBytesPerSecond * 2; }, kLiveWaitMs));
  const std::vector<std::int16_t> heard = H::CaptureLeft(back_up_at);
  EXPECT_LT(std::abs(FrequencyOf(heard) - 440), 15);
  EXPECT_GT(Rms(heard), 1000);
  EXPECT_FALSE(H::Has(kAudioFailed)) << H::Trace(H::Notices());
}

// An ID3v2.4 tag of UTF-8 text frames, each an ID and its text (for TXXX, its description, a
// NUL and its value).
std::string Id3Tag(const std::vector<std::pair<std::string, std::string>>& frames) {
  auto syncsafe = [](std::size_t n) {
    return std::string{static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
                       static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
  };
  std::string body;
  for (const auto& [id, text] : frames)
    body += id + syncsafe(text.size() + 1) + std::string(2, '\0') + '\x03' + text;
  return "ID3" + std::string{'\x04', '\0', '\0'} + syncsafe(body.size()) + body;
}

// MPEG-TS as HLS packagers write it, for what ffmpeg does not mux: ADTS audio (stream type 0x0F)
// beside timed ID3 (stream type 0x15, with the metadata descriptor naming ID3), a PAT and a PMT
// in front of each segment. One writer for a stream's segments, so that continuity counters and
// timestamps run on from one to the next.
class TsWriter {
 public:
  // One segment: tag at the time of the segment's first frame, then the frames of adts.
  std::string Segment(const std::string& adts, const std::string& tag) {
    std::string out =
        Packets(0, Section(0x00, std::string("\x00\x01\xF0\x00", 4)));  // program 1: PMT PID 0x1000
    const std::string descriptor = std::string("\x26\x0D\xFF\xFFID3 \xFFID3 \x00\x0F", 15);
    out += Packets(kPmtPid, Section(0x02, std::string("\xE1\x01\xF0\x00", 4) +          // PCR PID
                                              std::string("\x0F\xE1\x01\xF0\x00", 5) +  // audio
                                              std::string("\x15\xE1\x02\xF0", 4) + '\x0F' + descriptor));
    out += Packets(kId3Pid, Pes('\xBD', tag));
    for (std::size_t at = 0; at + 6 < adts.size();) {
      const std::size_t length = (static_cast<std::size_t>(adts[at + 3] & 0x03) << 11) |
                                 (static_cast<std::size_t>(static_cast<unsigned char>(adts[at + 4])) << 3) |
                                 (static_cast<unsigned char>(adts[at + 5]) >> 5);
      if (length == 0) break;
      out += Packets(kAudioPid, Pes('\xC0', adts.substr(at, length)));
      pts_ += 1024 * 90000 / kSampleRate;
      at += length;
    }
    return out;
  }

 private:
  static constexpr int kPmtPid = 0x1000;
  static constexpr int kAudioPid = 0x101;
  static constexpr int kId3Pid = 0x102;

  // A PSI section: table id, length, table id extension 1, version 0, current, section 0 of 0,
  // body, CRC-32/MPEG-2.
  static std::string Section(char table, const std::string& body) {
    const std::size_t length = body.size() + 9;
    std::string section = std::string{table,
                                      static_cast<char>(0xB0 | (length >> 8)),
                                      static_cast<char>(length & 0xFF),
                                      '\x00',
                                      '\x01',
                                      '\xC1',
                                      '\x00',
                                      '\x00'} +
                          body;
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : section) {
      crc ^= static_cast<std::uint32_t>(byte) << 24;
      for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000 ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    for (int shift = 24; shift >= 0; shift -= 8) section += static_cast<char>((crc >> shift) & 0xFF);
    return '\0' + section;  // the pointer field
  }

  std::string Pes(char stream_id, const std::string& data) const {
    const std::uint64_t t = pts_;
    const std::string header{'\x80',
                             '\x80',
                             '\x05',
                             static_cast<char>(0x21 | ((t >> 29) & 0x0E)),
                             static_cast<char>((t >> 22) & 0xFF),
                             static_cast<char>(((t >> 14) & 0xFE) | 1),
                             static_cast<char>((t >> 7) & 0xFF),
                             static_cast<char>(((t << 1) & 0xFE) | 1)};
    const std::size_t length = header.size() + data.size();
    return std::string{'\0',
                       '\0',
                       '\x01',
                       stream_id,
                       static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           header + data;
  }

  // payload in 188-byte packets on pid, the last one filled out with an adaptation field.
  std::string Packets(int pid, std::string payload) {
    std::string out;
    for (bool first = true; first || !payload.empty(); first = false) {
      const std::string chunk = payload.substr(0, 184);
      payload.erase(0, chunk.size());
      const int counter = counters_[pid]++ & 0x0F;
      out += std::string{'\x47', static_cast<char>((first ? 0x40 : 0) | (pid >> 8)),
                         static_cast<char>(pid & 0xFF)};
      const std::size_t stuffing = 184 - chunk.size();
      if (stuffing == 0) {
        out += static_cast<char>(0x10 | counter);
      } else {
        out += static_cast<char>(0x30 | counter);
        out += static_cast<char>(stuffing - 1);
        if (stuffing > 1) out += '\0' + std::string(stuffing - 2, '\xFF');
      }
      out += chunk;
    }
    return out;
  }

  std::map<int, int> counters_;
  std::uint64_t pts_ = 90000;
};

// A live stream whose encoder changes across a discontinuity, from AAC at 44.1 kHz in stereo to
// MP3 at 48 kHz in mono, as when a station's feed switches from one source to another: the
// decoder starts afresh there and the tone goes on, with no more silence than the new encoder's
// first frame.
class HlsDiscontinuityTest : public EngineTest {};

TEST_F(HlsDiscontinuityTest, TheDecoderStartsAfreshWithoutAGap) {
  const std::string folder = TestFolder("Discontinuity");
  ASSERT_GE(MakeSegments(folder, "aac", "-ac 2 -ar 44100 -c:a aac -b:a 128k"), 2);
  ASSERT_GE(MakeSegments(folder, "mp3", "-ac 1 -ar 48000 -c:a libmp3lame -b:a 128k"), 4);
  FaultServer server;
  server.AddFolder("/hls", folder);
  // Three segments, all of which a new listener plays; more follow once it does.
  std::string playlist = HlsHead() + SegmentLine("aac0.ts") + SegmentLine("aac1.ts") +
                         "#EXT-X-DISCONTINUITY\n" + SegmentLine("mp30.ts");
  Publish(folder, "live.m3u8", playlist);

  H::Engine().Play(server.Url("/hls/live.m3u8"));
  const std::uintmax_t started_at = H::CaptureSize();
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioBuffering); }, kWaitMs)) << H::Trace(H::Notices());
  for (int i = 1; i < 4; ++i) playlist += SegmentLine("mp3" + std::to_string(i) + ".ts");
  Publish(folder, "live.m3u8", playlist);
  // Six seconds of sound, then the station ends, as a live one whose server stops adding, once
  // all of it has been heard.
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioFailed); }, kLiveWaitMs)) << H::Trace(H::Notices());
  EXPECT_EQ(H::Trace(H::Notices()), "0 2+ 1");

  const std::vector<std::int16_t> sound = SoundOf(H::CaptureLeft(started_at));
  ASSERT_GT(sound.size(), static_cast<std::size_t>(kSampleRate * 5)) << H::Trace(H::Notices());
  EXPECT_LT(LongestSilenceMs(sound), 50.0);
  const std::vector<std::int16_t> after_seam(sound.end() - kSampleRate * 2, sound.end());
  EXPECT_LT(std::abs(FrequencyOf(after_seam) - 440), 15);
  EXPECT_GT(Rms(after_seam), 1000);
}

// A live stream whose every segment is missing: the window sees the fill level, as in a stall,
// and the station fails once its playlist has stopped changing for three target durations (1 s
// here), long before a dropped station gives up (30 s).
class HlsDeadStreamTest : public EngineTest {};

TEST_F(HlsDeadStreamTest, SegmentsThatAreAllMissingAreToldAsAStallThatEnds) {
  const std::string folder = TestFolder("DeadStream");
  std::string playlist = HlsHead(100);
  for (int i = 0; i < 6; ++i) playlist += SegmentLine("gone" + std::to_string(i) + ".ts");
  Publish(folder, "live.m3u8", playlist);
  FaultServer server;
  server.AddFolder("/hls", folder);

  H::Engine().Play(server.Url("/hls/live.m3u8"));
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioFailed); }, kWaitMs)) << H::Trace(H::Notices());
  EXPECT_EQ(H::Trace(H::Notices()), "0 2+ 1");
  EXPECT_GE(server.Requests("/hls/gone", ".ts"), 3);
  for (const Notice& notice : H::Notices()) {
    if (notice.code == kAudioBuffering) {
      EXPECT_EQ(notice.text, "0");
    }
  }
}

// Segments encrypted with AES-128, played as a station would serve them, and the ways such a
// stream goes wrong: each that fails, fails without a sound. The key is the folder's key.bin.
constexpr char kKey[] = "0123456789abcdef";

// ffmpeg's own HLS muxer encrypting, with the IV given in the playlist; the playlist's text.
std::string FfmpegEncrypted(const std::string& folder) {
  std::ofstream(folder + "/keyinfo") << "key.bin\n"
                                     << folder << "/key.bin\n00112233445566778899aabbccddeeff\n";
  const std::string make =
      "ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i sine=frequency=440:sample_rate=44100 -t 4 "
      "-ac 2 -c:a aac -b:a 128k -f hls -hls_time 1 -hls_playlist_type vod -hls_key_info_file " +
      folder + "/keyinfo -hls_segment_filename " + folder + "/enc%d.ts " + folder + "/enc.m3u8";
  if (std::system(make.c_str()) != 0) return "";
  std::ifstream in(folder + "/enc.m3u8");
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[3];
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

// Segments encrypted by openssl with their media sequence numbers (from 5) as IVs, which the
// playlist leaves out, as ffmpeg's muxer does not.
std::string OpensslEncrypted(const std::string& folder) {
  const int count = MakeSegments(folder, "plain", "-ac 2 -c:a aac -b:a 128k", "mpegts", "ts", 4);
  std::string playlist = HlsHead(5) + "#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\"\n";
  for (int i = 0; i < count; ++i) {
    char iv[33];
    std::snprintf(iv, sizeof iv, "%032x", 5 + i);
    const std::string encrypt = "openssl enc -aes-128-cbc -K " + Hex(kKey) + " -iv " + iv + " -in " + folder +
                                "/plain" + std::to_string(i) + ".ts -out " + folder + "/enc" +
                                std::to_string(i) + ".ts";
    if (std::system(encrypt.c_str()) != 0) return "";
    playlist += SegmentLine("enc" + std::to_string(i) + ".ts");
  }
  return playlist + "#EXT-X-ENDLIST\n";
}

struct KeyCase {
  const char* name;
  std::string (*make)(const std::string& folder);
  // What the station does to the playlist and to its key.
  std::function<void(std::string& playlist, std::string& key)> change;
  bool plays;
};
void PrintTo(const KeyCase& value, std::ostream* out) { *out << value.name; }

class HlsKeyTest : public EngineTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(HlsKeyTest, EncryptedSegmentsPlayOrFailSilently) {
  const KeyCase& key_case = GetParam();
  const std::string folder = TestFolder(std::string("Key") + key_case.name);
  std::string key = kKey;
  std::ofstream(folder + "/key.bin", std::ios::binary) << key;
  std::string playlist = key_case.make(folder);
  ASSERT_NE(playlist.find("METHOD=AES-128"), std::string::npos) << playlist;
  key_case.change(playlist, key);
  std::ofstream(folder + "/station.m3u8") << playlist;
  std::ofstream(folder + "/key.bin", std::ios::binary) << key;
  FaultServer server;
  server.AddFolder("/hls", folder);

  H::Engine().Play(server.Url("/hls/station.m3u8"));
  const std::uintmax_t started_at = H::CaptureSize();
  // The playlist is complete: a stream that plays ends after its last segment.
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioFailed); }, kLiveWaitMs)) << H::Trace(H::Notices());
  const std::vector<std::int16_t> sound = SoundOf(H::CaptureLeft(started_at));
  if (!key_case.plays) {
    EXPECT_TRUE(sound.empty()) << "heard " << sound.size() << " samples at RMS " << Rms(sound);
    return;
  }
  ASSERT_GT(sound.size(), static_cast<std::size_t>(kSampleRate * 3)) << H::Trace(H::Notices());
  EXPECT_LT(std::abs(FrequencyOf(sound) - 440), 15);
  EXPECT_LT(LongestSilenceMs(sound), 5.0);
}

// Replaces the first `from` in text with `to`, which must be there.
void ReplaceIn(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << from << " in " << text;
    return;
  }
  text.replace(at, from.size(), to);
}

INSTANTIATE_TEST_SUITE_P(
    Aes128, HlsKeyTest,
    ::testing::Values(
        KeyCase{"IvGiven", FfmpegEncrypted, [](std::string&, std::string&) {}, true},
        KeyCase{"SequenceNumberAsIv", OpensslEncrypted, [](std::string&, std::string&) {}, true},
        // The last two segments plain, as the same encoder made them.
        KeyCase{"NoneSwitchesBack", OpensslEncrypted,
                [](std::string& playlist, std::string&) {
                  ReplaceIn(playlist, "#EXTINF:1.0,\nenc2.ts\n#EXTINF:1.0,\nenc3.ts",
                            "#EXT-X-KEY:METHOD=NONE\n#EXTINF:1.0,\nplain2.ts\n#EXTINF:1.0,\nplain3.ts");
                },
                true},
        KeyCase{"KeyNotFound", FfmpegEncrypted,
                [](std::string& playlist, std::string&) { ReplaceIn(playlist, "key.bin", "gone.bin"); },
                false},
        KeyCase{"WrongKey", FfmpegEncrypted, [](std::string&, std::string& key) { key = "fedcba9876543210"; },
                false},
        KeyCase{"SampleAes", FfmpegEncrypted,
                [](std::string& playlist, std::string&) {
                  ReplaceIn(playlist, "METHOD=AES-128", "METHOD=SAMPLE-AES");
                },
                false}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

class HlsTitleTest : public EngineTest {};

// Packed ADTS segments, each with its own title: every title arrives, in order, and the end of a
// complete playlist ends the station.
TEST_F(HlsTitleTest, Id3TitlesOfPackedAudioArriveAsTitleChanges) {
  const std::string folder = TestFolder("PackedAudio");
  const int segments = MakeSegments(folder, "raw", "-ac 2 -c:a aac -b:a 128k", "adts", "aac");
  std::string playlist = HlsHead();
  for (int i = 0; i < segments; ++i) {
    std::ifstream raw(folder + "/raw" + std::to_string(i) + ".aac", std::ios::binary);
    std::ofstream segment(folder + "/seg" + std::to_string(i) + ".aac", std::ios::binary);
    segment << Id3Tag({{"TIT2", "Song " + std::to_string(i)}}) << raw.rdbuf();
    playlist += SegmentLine("seg" + std::to_string(i) + ".aac");
  }
  ASSERT_GE(segments, 5);
  std::ofstream(folder + "/packed.m3u8") << playlist << "#EXT-X-ENDLIST\n";
  FaultServer server;
  server.AddFolder("/hls", folder);

  H::Engine().Play(server.Url("/hls/packed.m3u8"));
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioFailed); }, kLiveWaitMs)) << H::Trace(H::Notices());
  std::string titles;
  for (int i = 0; i < segments; ++i) titles += " 7[Song " + std::to_string(i) + "]";
  EXPECT_EQ(H::Trace(H::Notices()), "0 2+" + titles + " 1");
}

// Timed ID3 beside the audio in MPEG-TS segments, the frames stations use: each new title
// arrives in order, and one repeated in the next segment is not news.
TEST_F(HlsTitleTest, TimedId3InTransportStreamsArrivesAsTitleChanges) {
  const std::string folder = TestFolder("TimedId3");
  ASSERT_GE(MakeSegments(folder, "raw", "-ac 2 -c:a aac -b:a 128k", "adts", "aac", 4), 4);
  const std::string tags[] = {
      Id3Tag({{"TIT2", "Song 0"}}),
      Id3Tag({{"TPE1", "Band"}, {"TIT2", "Song 1"}}),
      Id3Tag({{"TXXX", std::string("StreamTitle") + '\0' + "Band - Song 2"}}),
      Id3Tag({{"TXXX", std::string("StreamTitle") + '\0' + "Band - Song 2"}}),
  };
  TsWriter writer;
  std::string playlist = HlsHead();
  for (std::size_t i = 0; i < std::size(tags); ++i) {
    std::ifstream raw(folder + "/raw" + std::to_string(i) + ".aac", std::ios::binary);
    const std::string adts{std::istreambuf_iterator<char>(raw), {}};
    std::ofstream(folder + "/seg" + std::to_string(i) + ".ts", std::ios::binary)
        << writer.Segment(adts, tags[i]);
    playlist += SegmentLine("seg" + std::to_string(i) + ".ts");
  }
  std::ofstream(folder + "/station.m3u8") << playlist << "#EXT-X-ENDLIST\n";
  FaultServer server;
  server.AddFolder("/hls", folder);

  H::Engine().Play(server.Url("/hls/station.m3u8"));
  const std::uintmax_t started_at = H::CaptureSize();
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioFailed); }, kLiveWaitMs)) << H::Trace(H::Notices());
  EXPECT_EQ(H::Trace(H::Notices()), "0 2+ 7[Song 0] 7[Band - Song 1] 7[Band - Song 2] 1");
  const std::vector<std::int16_t> sound = SoundOf(H::CaptureLeft(started_at));
  EXPECT_LT(std::abs(FrequencyOf(sound) - 440), 15);
  EXPECT_LT(LongestSilenceMs(sound), 5.0);
}

}  // namespace
