// FFmpeg behind the movie player: a demuxer reading bytes in memory, one decoder per stream.
#include "sound/movie_decoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/platform.h"

namespace kv {

namespace {

constexpr int kIoBufferSize = 64 * 1024;

struct MemoryReader {
  std::shared_ptr<const MediaBytes> bytes;
  int64_t pos = 0;
};

int ReadPacket(void* opaque, uint8_t* buf, int size) {
  auto* r = static_cast<MemoryReader*>(opaque);
  const auto all = r->bytes->bytes;
  const int64_t left = static_cast<int64_t>(all.size()) - r->pos;
  if (left <= 0) return AVERROR_EOF;
  const int n = static_cast<int>(std::min<int64_t>(left, size));
  std::memcpy(buf, all.data() + r->pos, static_cast<size_t>(n));
  r->pos += n;
  return n;
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(opaque);
  const int64_t size = static_cast<int64_t>(r->bytes->bytes.size());
  int64_t target = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = r->pos + offset; break;
    case SEEK_END: target = size + offset; break;
    default: return -1;
  }
  if (target < 0 || target > size) return -1;
  r->pos = target;
  return target;
}

int64_t ToMs(int64_t ts, AVRational tb) { return av_rescale_q(ts, tb, AVRational{1, 1000}); }

}  // namespace

// One demuxer over the bytes and the decoder of one chosen stream.
struct MovieDemuxer {
  MemoryReader reader;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  bool input_done = false;  // the demuxer is at its end and the decoder has been drained

  ~MovieDemuxer() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&fmt);
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  // Opens the container; false when FFmpeg cannot read it.
  bool OpenContainer(std::shared_ptr<const MediaBytes> bytes) {
    reader.bytes = std::move(bytes);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer == nullptr) return false;
    io = avio_alloc_context(buffer, kIoBufferSize, 0, &reader, ReadPacket, nullptr, SeekPacket);
    if (io == nullptr) {
      av_free(buffer);
      return false;
    }
    fmt = avformat_alloc_context();
    if (fmt == nullptr) return false;
    fmt->pb = io;
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&fmt, nullptr, nullptr, nullptr) < 0) return false;  // frees fmt
    return avformat_find_stream_info(fmt, nullptr) >= 0;
  }

  // Opens the decoder of the best stream of `type`; false when there is none that decodes.
  bool OpenStream(AVMediaType type) {
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(fmt, type, -1, -1, &decoder, 0);
    if (stream < 0 || decoder == nullptr) return false;
    codec = avcodec_alloc_context3(decoder);
    if (codec == nullptr) return false;
    if (avcodec_parameters_to_context(codec, fmt->streams[stream]->codecpar) < 0) return false;
    codec->thread_count = 1;
    if (avcodec_open2(codec, decoder, nullptr) < 0) return false;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    return packet != nullptr && frame != nullptr;
  }

  AVRational time_base() const { return fmt->streams[stream]->time_base; }

  // The next decoded frame into `frame`; false at the end. Damaged packets are stepped over.
  bool NextFrame() {
    if (input_done) return false;
    for (;;) {
      const int got = avcodec_receive_frame(codec, frame);
      if (got == 0) return true;
      if (got != AVERROR(EAGAIN)) {  // drained, or a decoder that gave up
        input_done = true;
        return false;
      }
      const int read = av_read_frame(fmt, packet);
      if (read < 0) {
        // No more packets: drain what the decoder holds; it answers EOF after that.
        if (avcodec_send_packet(codec, nullptr) < 0) {
          input_done = true;
          return false;
        }
        continue;
      }
      if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
    }
  }
};

namespace {

std::unique_ptr<MovieDemuxer> OpenDemuxer(const std::shared_ptr<const MediaBytes>& bytes, AVMediaType type) {
  auto d = std::make_unique<MovieDemuxer>();
  if (!d->OpenContainer(bytes) || !d->OpenStream(type)) return nullptr;
  return d;
}

// Where the streams' packets end, from the first timestamp of either, in ms; a pass over the
// packets without decoding them.
int64_t ScanLengthMs(const std::shared_ptr<const MediaBytes>& bytes, int video, int audio) {
  MovieDemuxer d;
  if (!d.OpenContainer(bytes)) return 0;
  AVPacket* p = av_packet_alloc();
  if (p == nullptr) return 0;
  int64_t first = INT64_MAX, last = 0;
  while (av_read_frame(d.fmt, p) >= 0) {
    if (p->stream_index == video || p->stream_index == audio) {
      const AVRational tb = d.fmt->streams[p->stream_index]->time_base;
      const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
      if (ts != AV_NOPTS_VALUE) {
        const int64_t start = ToMs(ts, tb);
        first = std::min(first, start);
        last = std::max(last, start + ToMs(std::max<int64_t>(p->duration, 0), tb));
      }
    }
    av_packet_unref(p);
  }
  av_packet_free(&p);
  return first == INT64_MAX ? 0 : std::max<int64_t>(last - first, 0);
}

}  // namespace

namespace {

class FfmpegMovie final : public MovieVideo {
 public:
  FfmpegMovie();
  ~FfmpegMovie() override;
  FfmpegMovie(const FfmpegMovie&) = delete;
  FfmpegMovie& operator=(const FfmpegMovie&) = delete;

  static std::unique_ptr<MovieVideo> Open(std::shared_ptr<const MediaBytes> bytes, std::string* error);

  bool has_video() const override { return has_video_; }
  bool has_audio() const override { return has_audio_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  int64_t length_ms() const override { return length_ms_; }
  bool AdvanceTo(int64_t t_ms) override;
  bool Finished() const override { return finished_; }
  void Rewind() override;
  bool Scaled(int width, int height, std::vector<uint8_t>& out) override;

 private:
  bool DecodeNextFrame();

  std::shared_ptr<const MediaBytes> bytes_;
  std::unique_ptr<MovieDemuxer> demux_;
  bool has_video_ = false;
  bool has_audio_ = false;
  int width_ = 0;
  int height_ = 0;
  int64_t length_ms_ = 0;
  int64_t current_pts_ms_ = -1;  // the picture shown; -1 none yet
  int64_t next_pts_ms_ = -1;     // the picture decoded ahead of its time
  bool have_next_ = false;
  bool finished_ = false;
  AVFrame* shown_ = nullptr;  // the current picture
  AVFrame* next_ = nullptr;   // decoded ahead of its time
  SwsContext* sws_ = nullptr;
};

FfmpegMovie::FfmpegMovie() : shown_(av_frame_alloc()), next_(av_frame_alloc()) {}

FfmpegMovie::~FfmpegMovie() {
  sws_freeContext(sws_);
  av_frame_free(&shown_);
  av_frame_free(&next_);
}

std::unique_ptr<MovieVideo> FfmpegMovie::Open(std::shared_ptr<const MediaBytes> bytes, std::string* error) {
  av_log_set_level(AV_LOG_QUIET);  // the library's own messages; the engine reports failures itself
  auto v = std::make_unique<FfmpegMovie>();
  if (v->shown_ == nullptr || v->next_ == nullptr) return nullptr;
  v->bytes_ = bytes;
  MovieDemuxer probe;
  if (!probe.OpenContainer(bytes)) {
    if (error != nullptr) *error = "not a movie file FFmpeg can read";
    return nullptr;
  }
  const int video = av_find_best_stream(probe.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio = av_find_best_stream(probe.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (video >= 0) {
    v->demux_ = OpenDemuxer(bytes, AVMEDIA_TYPE_VIDEO);
    v->has_video_ = v->demux_ != nullptr && v->demux_->codec->width > 0 && v->demux_->codec->height > 0;
    if (v->has_video_) {
      v->width_ = v->demux_->codec->width;
      v->height_ = v->demux_->codec->height;
    }
  }
  v->has_audio_ = audio >= 0;
  if (!v->has_video_ && !v->has_audio_) {
    if (error != nullptr) *error = "no picture or sound FFmpeg can decode";
    return nullptr;
  }
  v->length_ms_ = ScanLengthMs(bytes, v->has_video_ ? video : -1, audio);
  if (!v->has_video_) v->finished_ = true;
  return v;
}

bool FfmpegMovie::DecodeNextFrame() {
  if (!has_video_ || !demux_->NextFrame()) return false;
  AVFrame* f = demux_->frame;
  const int64_t ts = f->best_effort_timestamp;
  const AVStream* s = demux_->fmt->streams[demux_->stream];
  const int64_t start = s->start_time != AV_NOPTS_VALUE ? ToMs(s->start_time, s->time_base) : 0;
  // A picture without a timestamp shows straight after the one before it.
  const int64_t ms = ts == AV_NOPTS_VALUE ? std::max<int64_t>(current_pts_ms_, 0) : ToMs(ts, s->time_base) - start;
  next_pts_ms_ = std::max<int64_t>(ms, 0);
  av_frame_unref(next_);
  av_frame_move_ref(next_, f);
  have_next_ = true;
  return true;
}

bool FfmpegMovie::AdvanceTo(int64_t t_ms) {
  bool changed = false;
  while (!finished_) {
    if (!have_next_ && !DecodeNextFrame()) {
      finished_ = true;
      break;
    }
    // The first picture shows at once; later ones when their time has come.
    if (current_pts_ms_ >= 0 && next_pts_ms_ > t_ms) break;
    current_pts_ms_ = next_pts_ms_;
    av_frame_unref(shown_);
    av_frame_move_ref(shown_, next_);
    have_next_ = false;
    changed = true;
  }
  return changed;
}

void FfmpegMovie::Rewind() {
  demux_ = has_video_ ? OpenDemuxer(bytes_, AVMEDIA_TYPE_VIDEO) : nullptr;
  if (has_video_ && demux_ == nullptr) has_video_ = false;
  current_pts_ms_ = next_pts_ms_ = -1;
  have_next_ = false;
  av_frame_unref(next_);
  finished_ = !has_video_;
}

bool FfmpegMovie::Scaled(int width, int height, std::vector<uint8_t>& out) {
  if (current_pts_ms_ < 0 || shown_->data[0] == nullptr || width <= 0 || height <= 0) return false;
  sws_ = sws_getCachedContext(sws_, shown_->width, shown_->height, static_cast<AVPixelFormat>(shown_->format), width,
                              height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (sws_ == nullptr) return false;
  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  uint8_t* planes[4] = {out.data(), nullptr, nullptr, nullptr};
  int strides[4] = {width * 3, 0, 0, 0};
  return sws_scale(sws_, shown_->data, shown_->linesize, 0, shown_->height, planes, strides) > 0;
}

// The movie's sound through its own demuxer, resampled to the mix's format.
class MovieAudio final : public AudioStream {
 public:
  MovieAudio(std::shared_ptr<const MediaBytes> bytes, bool loop) : bytes_(std::move(bytes)), loop_(loop) {}
  ~MovieAudio() override { swr_free(&swr_); }

  bool Open() {
    swr_free(&swr_);
    demux_ = OpenDemuxer(bytes_, AVMEDIA_TYPE_AUDIO);
    if (demux_ == nullptr) return false;
    AVCodecContext* c = demux_->codec;
    AVChannelLayout in_layout{};
    if (c->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || c->ch_layout.nb_channels <= 0) {
      av_channel_layout_default(&in_layout, std::max(c->ch_layout.nb_channels, 1));
    } else if (av_channel_layout_copy(&in_layout, &c->ch_layout) < 0) {
      return false;
    }
    AVChannelLayout out_layout = AV_CHANNEL_LAYOUT_STEREO;
    const int made = swr_alloc_set_opts2(&swr_, &out_layout, AV_SAMPLE_FMT_FLT, kAudioRate, &in_layout, c->sample_fmt,
                                         c->sample_rate, 0, nullptr);
    const bool mono = in_layout.nb_channels == 1;
    av_channel_layout_uninit(&in_layout);
    if (made < 0 || c->sample_rate <= 0) return false;
    // The resampler would spread a mono source's power over the two channels (0.707 each); a
    // mono track reaches both at full level, as a mono WAVE does through the sound channels.
    static constexpr double kMonoToBoth[2] = {1.0, 1.0};
    if (mono && swr_set_matrix(swr_, kMonoToBoth, 1) < 0) return false;
    return swr_init(swr_) >= 0;
  }

  size_t Read(float* out, size_t frames) override {
    size_t written = 0;
    while (written < frames) {
      if (pos_ < pending_.size() / 2) {
        const size_t n = std::min(frames - written, pending_.size() / 2 - pos_);
        std::memcpy(out + written * 2, pending_.data() + pos_ * 2, n * 2 * sizeof(float));
        pos_ += n;
        written += n;
        produced_since_open_ = true;
        continue;
      }
      if (Refill()) continue;
      // The end: a looping sound starts again, unless a whole pass gave nothing.
      if (!loop_ || !produced_since_open_ || !Open()) break;
      produced_since_open_ = false;
    }
    return written;
  }

 private:
  // Decodes the next frame into `pending_`; false at the end of the sound.
  bool Refill() {
    pending_.clear();
    pos_ = 0;
    if (demux_ == nullptr) return false;
    while (demux_->NextFrame()) {
      const AVFrame* f = demux_->frame;
      if (Convert(const_cast<const uint8_t**>(f->extended_data), f->nb_samples)) return true;
    }
    // What the resampler still holds.
    const bool rest = Convert(nullptr, 0);
    demux_.reset();
    return rest;
  }

  bool Convert(const uint8_t** in, int samples) {
    const int room = swr_get_out_samples(swr_, samples);
    if (room <= 0) return false;
    pending_.resize(static_cast<size_t>(room) * 2);
    uint8_t* outp = reinterpret_cast<uint8_t*>(pending_.data());
    const int got = swr_convert(swr_, &outp, room, in, samples);
    pending_.resize(static_cast<size_t>(std::max(got, 0)) * 2);
    return !pending_.empty();
  }

  std::shared_ptr<const MediaBytes> bytes_;
  bool loop_;
  std::unique_ptr<MovieDemuxer> demux_;
  SwrContext* swr_ = nullptr;
  std::vector<float> pending_;  // decoded samples, interleaved
  size_t pos_ = 0;              // frames of `pending_` already handed out
  bool produced_since_open_ = false;
};

}  // namespace

std::unique_ptr<MovieVideo> OpenFfmpegMovie(std::shared_ptr<const MediaBytes> bytes, std::string* error) {
  return FfmpegMovie::Open(std::move(bytes), error);
}

std::unique_ptr<AudioStream> OpenFfmpegAudio(std::shared_ptr<const MediaBytes> bytes, bool loop) {
  auto a = std::make_unique<MovieAudio>(std::move(bytes), loop);
  if (!a->Open()) return nullptr;
  return a;
}

}  // namespace kv
