#include "platform/audio/StreamDecoder.h"

#include <algorithm>
#include <optional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/audio/Id3Title.h"
#include "platform/audio/ResponseHeaders.h"

namespace audio {
namespace {

constexpr int kIoBufferSize = 4096;
constexpr int kMaxProbeBytes = 32 * 1024;

std::string TagValue(const AVDictionary* tags, const char* key) {
  // Without flags the lookup ignores case, so an Ogg comment written TITLE is found as "title".
  const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
  return entry && entry->value ? entry->value : "";
}

// The title in a timed ID3 packet. HLS packagers put the tag itself in the PES packet, but
// FFmpeg 5.1 (Debian 12's) takes the first five bytes of every such packet for the header of a
// metadata access unit and drops them, "ID3" and the version with them. Both forms are read: the
// dropped bytes are put back, as 2.4 and else as 2.3 (the two differ only in how sizes are written).
std::optional<std::string> TitleOfTimedId3(const std::string& packet) {
  if (packet.starts_with("ID3")) return Id3Title(packet);
  if (std::optional<std::string> title = Id3Title(std::string("ID3\x04\x00", 5) + packet)) return title;
  return Id3Title(std::string("ID3\x03\x00", 5) + packet);
}

}  // namespace

const AVInputFormat* InputFormatForContentType(const std::string& content_type) {
  static const struct {
    const char* type;
    const char* format;
  } kFormats[] = {
      {"audio/mpeg", "mp3"},
      {"audio/mp3", "mp3"},
      {"audio/x-mpeg", "mp3"},
      {"audio/aac", "aac"},
      {"audio/aacp", "aac"},
      {"audio/x-aac", "aac"},
      {"application/ogg", "ogg"},
      {"audio/ogg", "ogg"},
      {"audio/x-ogg", "ogg"},
      {"audio/vorbis", "ogg"},
      {"audio/opus", "ogg"},
      // HLS segments.
      {"video/mp2t", "mpegts"},
      {"audio/mp2t", "mpegts"},
      {"audio/mp4", "mp4"},
      {"video/mp4", "mp4"},
  };
  std::string type = MediaTypeOf(content_type);
  for (const auto& entry : kFormats) {
    if (type == entry.type) return av_find_input_format(entry.format);
  }
  return nullptr;
}

StreamDecoder::StreamDecoder(Reader reader, const std::string& content_type, int out_rate,
                             TitleHandler on_title)
    : reader_(std::move(reader)),
      format_(InputFormatForContentType(content_type)),
      out_rate_(out_rate),
      on_title_(std::move(on_title)) {}

StreamDecoder::~StreamDecoder() {
  // These calls accept null, so an Open that stopped halfway is cleaned up here too. The container
  // goes before io_, which it still points to.
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  swr_free(&resampler_);
  avcodec_free_context(&codec_);
  avformat_close_input(&container_);
  // avformat_close_input leaves a custom reader alone.
  if (io_) av_freep(&io_->buffer);
  // The buffer is freed through io_, not by the pointer Open got, because libavformat may have
  // replaced it meanwhile; avio_context_free releases only the context.
  avio_context_free(&io_);
}

int StreamDecoder::ReadPacket(void* self_ptr, std::uint8_t* buffer, int size) {
  auto* self = static_cast<StreamDecoder*>(self_ptr);
  long count = self->reader_(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(size));
  if (count < 0) return AVERROR_EXIT;
  // FFmpeg expects an error code at the end of the data, not 0. Either code makes av_read_frame
  // fail in the end, which starts the draining in DecodeNext.
  if (count == 0) return AVERROR_EOF;
  return static_cast<int>(count);
}

bool StreamDecoder::Open() {
  // This must come from av_malloc, as libavformat may free or replace the buffer itself.
  auto* io_buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  io_ = avio_alloc_context(io_buffer, kIoBufferSize, 0, this, &StreamDecoder::ReadPacket, nullptr, nullptr);
  container_ = avformat_alloc_context();
  if (!io_ || !container_) return false;
  container_->pb = io_;
  container_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Without a known Content-Type the format is probed; a live stream must not wait for megabytes.
  container_->format_probesize = kMaxProbeBytes;
  // On failure this call frees the container and sets container_ to null, so the destructor does
  // not close it again.
  if (avformat_open_input(&container_, nullptr, format_, nullptr) < 0) return false;

  // Live streams give no duration to analyse; the first audio stream is the one to play, and
  // the decoded frames tell its rate and channels.
  for (unsigned i = 0; i < container_->nb_streams; ++i) {
    if (container_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      stream_index_ = static_cast<int>(i);
      break;
    }
  }
  if (stream_index_ < 0) return false;
  AVStream* stream = container_->streams[stream_index_];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) return false;
  codec_ = avcodec_alloc_context3(decoder);
  // The parameters carry the setup data some codecs cannot start without, such as the Vorbis
  // headers, so they are copied before avcodec_open2.
  if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0) return false;
  if (avcodec_open2(codec_, decoder, nullptr) < 0) return false;
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!packet_ || !frame_) return false;
  // Ogg comments belong to the stream; an ID3 tag in front of the audio to the container.
  if (!ReportTitle(stream->metadata)) ReportTitle(container_->metadata);
  return true;
}

// The result tells whether the tags held a title, not whether someone received it, so Open falls
// back to the container's tags only when the stream has none.
bool StreamDecoder::ReportTitle(const AVDictionary* tags) {
  std::string title = TagValue(tags, "title");
  std::string artist = TagValue(tags, "artist");
  if (title.empty() && artist.empty()) return false;
  if (on_title_) on_title_(TitleOfTags(artist, title));
  return true;
}

bool StreamDecoder::DecodeNext(std::vector<std::int16_t>& pcm) {
  while (true) {
    int received = avcodec_receive_frame(codec_, frame_);
    if (received == 0) return ConvertFrame(pcm);
    if (received == AVERROR_EOF || draining_) return false;
    if (received != AVERROR(EAGAIN)) return false;

    int read = av_read_frame(container_, packet_);
    if (read < 0) {
      // The end of the download: flush what the decoder still holds.
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    // An ID3 tag between the frames of ADTS audio (as HLS packed audio carries its titles).
    if (container_->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED) {
      container_->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
      ReportTitle(container_->metadata);
    }
    // A timed ID3 tag in a stream of its own beside the audio (as HLS MPEG-TS segments carry
    // their titles). MPEG-TS may add such a stream at any packet.
    const AVStream* stream = container_->streams[packet_->stream_index];
    if (stream->codecpar->codec_id == AV_CODEC_ID_TIMED_ID3 && on_title_) {
      const std::optional<std::string> title = TitleOfTimedId3(
          std::string(reinterpret_cast<const char*>(packet_->data), static_cast<std::size_t>(packet_->size)));
      if (title) on_title_(*title);
    }
    if (packet_->stream_index == stream_index_) {
      std::size_t size = 0;
      const std::uint8_t* update = av_packet_get_side_data(packet_, AV_PKT_DATA_METADATA_UPDATE, &size);
      if (update) {
        AVDictionary* tags = nullptr;
        if (av_packet_unpack_dictionary(update, size, &tags) == 0) ReportTitle(tags);
        av_dict_free(&tags);
      }
      // A damaged packet in a live stream is skipped; the next one may decode.
      avcodec_send_packet(codec_, packet_);
    }
    av_packet_unref(packet_);
  }
}

bool StreamDecoder::ConvertFrame(std::vector<std::int16_t>& pcm) {
  int channels = frame_->ch_layout.nb_channels;
  if (channels <= 0 || frame_->sample_rate <= 0) {
    av_frame_unref(frame_);
    return true;
  }
  if (!resampler_ || resampler_rate_ != frame_->sample_rate || resampler_format_ != frame_->format ||
      resampler_channels_ != channels) {
    swr_free(&resampler_);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Zeroed: the copy below first frees what the destination holds.
    AVChannelLayout in_layout{};
    if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&in_layout, channels);
    } else {
      av_channel_layout_copy(&in_layout, &frame_->ch_layout);
    }
    int made =
        swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, out_rate_, &in_layout,
                            static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in_layout);
    if (made < 0 || swr_init(resampler_) < 0) {
      av_frame_unref(frame_);
      return false;
    }
    resampler_rate_ = frame_->sample_rate;
    resampler_format_ = frame_->format;
    resampler_channels_ = channels;
  }
  int capacity = swr_get_out_samples(resampler_, frame_->nb_samples);
  std::size_t start = pcm.size();
  pcm.resize(start + static_cast<std::size_t>(capacity) * 2);
  auto* out = reinterpret_cast<std::uint8_t*>(pcm.data() + start);
  int converted = swr_convert(resampler_, &out, capacity,
                              const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
  pcm.resize(start + static_cast<std::size_t>(std::max(converted, 0)) * 2);
  av_frame_unref(frame_);
  return converted >= 0;
}

bool StreamDecoder::Recognizes(const std::string& bytes, const std::string& content_type) {
  // Takes the same path as playback but without a title handler, so trying out bytes reports no
  // titles.
  StreamDecoder decoder(ReaderOf(bytes), content_type, 44100);
  return DecodesTwoFrames(decoder);
}

}  // namespace audio
