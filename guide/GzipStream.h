// Inflates gzip data (RFC 1952) as its pieces arrive, handing the plain bytes on in pieces of at
// most kPieceBytes, so that a large file never has to be held whole. Members that follow one
// another are read as one stream, as gunzip does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace guide {

class GzipStream {
 public:
  static constexpr std::size_t kPieceBytes = 64 * 1024;
  // Takes a piece of the plain bytes; false stops the inflating.
  using Take = std::function<bool(std::string_view piece)>;

  GzipStream();
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Inflates the next compressed bytes and hands what they give to take. False when the data is
  // damaged (Damaged() then says so) or take returned false. Bytes after the end of a member that
  // do not start another are let go, as gunzip lets them go.
  bool Feed(std::string_view compressed, const Take& take);
  // Whether the bytes fed so far end where a member ends: the data is whole.
  bool Ended() const { return ended_; }
  bool Damaged() const { return damaged_; }
  // How many compressed bytes were read.
  std::uint64_t BytesRead() const { return bytes_read_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool ended_ = false;
  bool damaged_ = false;
  bool trailing_ = false;  // past the last member: what follows is let go
  std::uint64_t bytes_read_ = 0;
};

}  // namespace guide
