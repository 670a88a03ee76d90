#include "guide/GzipStream.h"

#include <zlib.h>

#include <array>
#include <new>

namespace guide {

struct GzipStream::Impl {
  Impl() {
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Impl() { inflateEnd(&stream); }

  z_stream stream{};
  std::array<unsigned char, kPieceBytes> out;
};

GzipStream::GzipStream() : impl_(std::make_unique<Impl>()) {}
GzipStream::~GzipStream() = default;

bool GzipStream::Feed(std::string_view compressed, const Take& take) {
  if (damaged_) return false;
  if (trailing_) return true;
  z_stream& stream = impl_->stream;
  // zlib's interface is not const-correct; it only reads the input.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  while (stream.avail_in > 0) {
    if (ended_) {
      // Not the first byte of another member: something else followed the data.
      if (*stream.next_in != 0x1f) {
        trailing_ = true;
        return true;
      }
      inflateReset(&stream);
      ended_ = false;
    }
    stream.next_out = impl_->out.data();
    stream.avail_out = static_cast<uInt>(impl_->out.size());
    const uInt before = stream.avail_in;
    const int result = inflate(&stream, Z_NO_FLUSH);
    bytes_read_ += before - stream.avail_in;
    // What was inflated before any damage is handed on, so that it is kept.
    const std::size_t produced = impl_->out.size() - stream.avail_out;
    if (produced > 0 && !take(std::string_view(reinterpret_cast<const char*>(impl_->out.data()), produced)))
      return false;
    // With input and room for output, inflate always moves on; anything but these is damage.
    if (result != Z_OK && result != Z_STREAM_END) {
      damaged_ = true;
      return false;
    }
    if (result == Z_STREAM_END) ended_ = true;
  }
  return true;
}

}  // namespace guide
