#include "stations/PlayJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace awc::stations {
namespace {

// A record: a marker (4 bytes), the payload's length (4 bytes), its FNV-1a checksum (8 bytes), then the
// payload: the time played (microseconds since 1970, 8 bytes), the tab and listed (1 byte each), the bit rate
// (8 bytes), and the name, stream address, genre, directory id and logo address, each its length
// (4 bytes) then its bytes. Numbers are little-endian.
// The marker lets a reader find the next record after one that is not whole.
constexpr std::string_view kMarker = "AWP\x01";
constexpr std::size_t kHeaderBytes = kMarker.size() + 4 + 8;
// Far above any station's fields; a length beyond it is not a record.
constexpr std::uint32_t kMaxPayloadBytes = 1 << 20;

std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ull;
  }
  return hash;
}

void PutNumber(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void PutText(std::string& out, const std::string& text) {
  PutNumber(out, text.size(), 4);
  out += text;
}

std::string Encode(const JournalPlay& play) {
  const StoredStation& station = play.station;
  std::string payload;
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(play.played.time_since_epoch()).count();
  PutNumber(payload, static_cast<std::uint64_t>(micros), 8);
  PutNumber(payload, static_cast<std::uint64_t>(station.tab), 1);
  PutNumber(payload, station.listed ? 1 : 0, 1);
  PutNumber(payload, static_cast<std::uint64_t>(station.bitrate_kbps), 8);
  for (const std::string* text :
       {&station.name, &station.stream_url, &station.genre, &station.directory_id, &station.favicon_url}) {
    PutText(payload, *text);
  }
  std::string record(kMarker);
  PutNumber(record, payload.size(), 4);
  PutNumber(record, Checksum(payload), 8);
  return record + payload;
}

// Reads the fields of one payload in order; any read past its end marks it broken.
class PayloadReader {
 public:
  explicit PayloadReader(std::string_view bytes) : bytes_(bytes) {}

  std::uint64_t Number(std::size_t bytes) {
    if (!Take(bytes)) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      value |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ - bytes + i])} << (8 * i);
    }
    return value;
  }
  std::string Text() {
    const std::size_t size = Number(4);
    if (!Take(size)) return {};
    return std::string(bytes_.substr(at_ - size, size));
  }
  // Every field was there and nothing is left over.
  bool Whole() const { return !broken_ && at_ == bytes_.size(); }

 private:
  bool Take(std::size_t bytes) {
    if (broken_ || bytes > bytes_.size() - at_) return !(broken_ = true);
    at_ += bytes;
    return true;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  bool broken_ = false;
};

std::optional<JournalPlay> DecodePayload(std::string_view payload) {
  PayloadReader reader(payload);
  JournalPlay play;
  play.played = std::chrono::system_clock::time_point(
      std::chrono::microseconds(static_cast<std::int64_t>(reader.Number(8))));
  const std::uint64_t tab = reader.Number(1);
  const std::uint64_t listed = reader.Number(1);
  StoredStation& station = play.station;
  station.bitrate_kbps = static_cast<std::int64_t>(reader.Number(8));
  for (std::string* text :
       {&station.name, &station.stream_url, &station.genre, &station.directory_id, &station.favicon_url}) {
    *text = reader.Text();
  }
  if (!reader.Whole() || tab > static_cast<std::uint64_t>(StationTab::kTv) || listed > 1) return std::nullopt;
  station.tab = static_cast<StationTab>(tab);
  station.listed = listed == 1;
  return play;
}

// The record that starts with the marker at at, when it is whole; size is then its payload's.
std::optional<JournalPlay> RecordAt(std::string_view bytes, std::size_t at, std::size_t& size) {
  if (bytes.size() - at < kHeaderBytes) return std::nullopt;
  PayloadReader header(bytes.substr(at + kMarker.size(), kHeaderBytes - kMarker.size()));
  size = header.Number(4);
  const std::uint64_t checksum = header.Number(8);
  if (size > kMaxPayloadBytes || size > bytes.size() - at - kHeaderBytes) return std::nullopt;
  const std::string_view payload = bytes.substr(at + kHeaderBytes, size);
  if (Checksum(payload) != checksum) return std::nullopt;
  return DecodePayload(payload);
}

}  // namespace

std::string PlayJournalPath(const std::string& store_path) { return store_path + "-plays"; }

std::string PlayJournal::Append(const JournalPlay& play) const {
  const std::string record = Encode(play);
  if (record.size() - kHeaderBytes > kMaxPayloadBytes) return "The play of a station this large is not kept.";
  std::error_code folder_error;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), folder_error);
  const int file = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0) return "The play could not be kept in " + path_ + " (" + std::strerror(errno) + ").";
  const ssize_t written = ::write(file, record.data(), record.size());
  const int write_error = errno;
  ::close(file);
  if (written != static_cast<ssize_t>(record.size())) {
    return "The play could not be kept in " + path_ + " (" +
           (written < 0 ? std::strerror(write_error) : "the disk took only part of it") + ").";
  }
  return {};
}

std::vector<JournalPlay> PlayJournal::Read() const {
  std::ifstream file(path_, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<JournalPlay> plays;
  std::size_t at = bytes.find(kMarker);
  while (at != std::string::npos) {
    std::size_t size = 0;
    if (std::optional<JournalPlay> play = RecordAt(bytes, at, size)) {
      plays.push_back(std::move(*play));
      at += kHeaderBytes + size;
      if (!std::string_view(bytes).substr(at).starts_with(kMarker)) at = bytes.find(kMarker, at);
    } else {
      // A torn record (a kill, a full disk) may have later ones after it, which a later run appended.
      at = bytes.find(kMarker, at + 1);
    }
  }
  std::stable_sort(plays.begin(), plays.end(),
                   [](const JournalPlay& a, const JournalPlay& b) { return a.played < b.played; });
  return plays;
}

void PlayJournal::Remove() const {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace awc::stations
