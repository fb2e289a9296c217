// Audio decoding: libsndfile for WAVE, Ogg Vorbis and FLAC, mpg123 for MP3, libsamplerate to
// bring every rate to the mix's 44,100 Hz. Sounds for channels are decoded whole into memory;
// music is decoded as it plays.
#include "sound/decoder.h"

#include <mpg123.h>
#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/platform.h"

namespace kv {

namespace {

// Rates outside this range are lying headers, not sounds.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 8;
constexpr uint16_t kWaveFormatMpegLayer3 = 0x0055;

void Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
}

// Rounds to nearest (halves away from zero); plain arithmetic, as lrint is a library call here.
int16_t ToInt16(float v) {
  const float x = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
  return static_cast<int16_t>(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

// Collects decoded audio piece by piece as 44,100 Hz 16-bit stereo: other rates go through
// the resampler as they come, so no full-length copy at the source rate is ever held.
class PcmBuilder {
 public:
  explicit PcmBuilder(PcmSound& out) : out_(out) {}
  ~PcmBuilder() {
    if (src_ != nullptr) src_delete(src_);
  }
  PcmBuilder(const PcmBuilder&) = delete;
  PcmBuilder& operator=(const PcmBuilder&) = delete;

  // False for a rate that is no sound's, or when the resampler cannot start.
  bool Begin(int rate) {
    if (rate < kMinRate || rate > kMaxRate) return false;
    rate_ = rate;
    if (rate == kAudioRate) return true;
    int err = 0;
    src_ = src_new(SRC_SINC_FASTEST, 2, &err);
    ratio_ = static_cast<double>(kAudioRate) / rate;
    piece_.resize(static_cast<size_t>(std::ceil(kPieceFrames * ratio_)) * 2 + 64);
    return src_ != nullptr;
  }
  int rate() const { return rate_; }
  // Adds `frames` frames of `channels` interleaved samples (mono doubled, channels past the
  // second dropped). False once the sound is as long as a sound may be, or on a failure.
  bool Add(const float* in, size_t frames, int channels) {
    stereo_.resize(frames * 2);
    const size_t step = static_cast<size_t>(channels);
    const size_t right = channels > 1 ? 1 : 0;
    for (size_t i = 0; i < frames; ++i) {
      stereo_[2 * i] = in[i * step];
      stereo_[2 * i + 1] = in[i * step + right];
    }
    source_frames_ += frames;
    if (src_ == nullptr) {
      Append(stereo_.data(), frames);
      return !Full();
    }
    // The resampler gives its last frames only when told the end with the last input, so each
    // piece waits for the next one.
    if (!pending_.empty() && !Resample(pending_.data(), pending_.size() / 2, false)) return false;
    pending_.swap(stereo_);
    return !Full();
  }
  // Resamples the last piece and drains the resampler.
  bool Finish() { return src_ == nullptr || Resample(pending_.data(), pending_.size() / 2, true); }
  size_t source_frames() const { return source_frames_; }

 private:
  static constexpr size_t kPieceFrames = 16384;

  bool Full() const { return out_.samples.size() >= kMaxDecodedFrames * 2; }
  void Append(const float* stereo, size_t frames) {
    const size_t room = kMaxDecodedFrames * 2 - std::min(out_.samples.size(), kMaxDecodedFrames * 2);
    const size_t count = std::min(frames * 2, room);
    const size_t at = out_.samples.size();
    out_.samples.resize(at + count);
    for (size_t i = 0; i < count; ++i) out_.samples[at + i] = ToInt16(stereo[i]);
  }
  bool Resample(const float* in, size_t frames, bool end) {
    size_t pos = 0;
    for (;;) {
      const size_t n = std::min(kPieceFrames, frames - pos);
      SRC_DATA d{};
      d.data_in = in + pos * 2;
      d.input_frames = static_cast<long>(n);
      d.data_out = piece_.data();
      d.output_frames = static_cast<long>(piece_.size() / 2);
      d.src_ratio = ratio_;
      d.end_of_input = end ? 1 : 0;
      if (src_process(src_, &d) != 0) return false;
      pos += static_cast<size_t>(d.input_frames_used);
      Append(piece_.data(), static_cast<size_t>(d.output_frames_gen));
      if (Full()) return true;
      if (pos >= frames && (!end || d.output_frames_gen == 0)) return true;
      if (d.input_frames_used == 0 && d.output_frames_gen == 0) return true;  // nothing moves
    }
  }

  PcmSound& out_;
  int rate_ = 0;
  SRC_STATE* src_ = nullptr;
  double ratio_ = 1.0;
  std::vector<float> stereo_;
  std::vector<float> pending_;  // the last piece given, not yet resampled
  std::vector<float> piece_;
  size_t source_frames_ = 0;
};

// --- libsndfile over bytes in memory ---

struct MemoryFile {
  const unsigned char* data = nullptr;
  sf_count_t size = 0;
  sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) { return static_cast<MemoryFile*>(user)->size; }
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  sf_count_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
  if (offset > f->size || offset < -f->size) return -1;
  const sf_count_t to = base + offset;
  if (to < 0 || to > f->size) return -1;
  f->pos = to;
  return f->pos;
}
sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const sf_count_t n = std::clamp<sf_count_t>(f->size - f->pos, 0, std::max<sf_count_t>(count, 0));
  if (n > 0) std::memcpy(ptr, f->data + f->pos, static_cast<size_t>(n));
  f->pos += n;
  return n;
}
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

// One pass over the audio of a file's bytes, a chunk at a time, into a PcmBuilder. Decoding a
// whole file and streaming one run the same passes, so both give the same samples.
class SourceReader {
 public:
  virtual ~SourceReader() = default;
  // Decodes the next chunk into the builder. False once the sound has ended (the resampler is
  // then drained into the builder) or cannot go on (`failed`).
  virtual bool Step() = 0;
  bool failed() const { return failed_; }

 protected:
  bool End(PcmBuilder& out) {
    if (!out.Finish()) failed_ = true;
    return false;
  }
  bool failed_ = false;
};

class SndfileReader final : public SourceReader {
 public:
  SndfileReader(std::string_view bytes, PcmBuilder& out) : out_(out) {
    file_ = MemoryFile{reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<sf_count_t>(bytes.size()), 0};
  }
  ~SndfileReader() override {
    if (sf_ != nullptr) sf_close(sf_);
  }
  SndfileReader(const SndfileReader&) = delete;
  SndfileReader& operator=(const SndfileReader&) = delete;

  bool Open(std::string* error) {
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    sf_ = sf_open_virtual(&io, SFM_READ, &info, &file_);
    if (sf_ == nullptr) {
      Fail(error, std::string("not a sound file: ") + sf_strerror(nullptr));
      return false;
    }
    if (info.channels < 1 || info.channels > kMaxChannels) {
      Fail(error, "unsupported channel count " + std::to_string(info.channels));
      return false;
    }
    if (!out_.Begin(info.samplerate)) {
      Fail(error, "unsupported sample rate " + std::to_string(info.samplerate));
      return false;
    }
    channels_ = info.channels;
    chunk_.resize(static_cast<size_t>(kChunkFrames * channels_));
    return true;
  }
  bool Step() override {
    const sf_count_t got = sf_readf_float(sf_, chunk_.data(), kChunkFrames);
    if (got <= 0 || !out_.Add(chunk_.data(), static_cast<size_t>(got), channels_)) return End(out_);
    return true;
  }

 private:
  static constexpr sf_count_t kChunkFrames = 4096;
  PcmBuilder& out_;
  MemoryFile file_;
  SNDFILE* sf_ = nullptr;
  int channels_ = 0;
  std::vector<float> chunk_;
};

class Mpg123Reader final : public SourceReader {
 public:
  explicit Mpg123Reader(PcmBuilder& out) : out_(out) {}
  ~Mpg123Reader() override {
    if (mh_ != nullptr) mpg123_delete(mh_);
  }
  Mpg123Reader(const Mpg123Reader&) = delete;
  Mpg123Reader& operator=(const Mpg123Reader&) = delete;

  bool Open(std::string_view bytes, std::string* error) {
    int err = MPG123_OK;
    mh_ = mpg123_new(nullptr, &err);
    if (mh_ == nullptr) {
      Fail(error, "the MP3 decoder could not start");
      return false;
    }
    mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(mh_);
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; ++i)
      mpg123_format(mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_feed(mh_) != MPG123_OK ||
        mpg123_feed(mh_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != MPG123_OK) {
      Fail(error, "not a playable MP3 stream");
      failed_ = true;
      return false;
    }
    buffer_.resize(64 * 1024);
    return true;
  }
  bool Step() override {
    size_t done = 0;
    const int r = mpg123_read(mh_, buffer_.data(), buffer_.size(), &done);
    if (r == MPG123_NEW_FORMAT) {
      long rate = 0;
      int ch = 0, enc = 0;
      mpg123_getformat(mh_, &rate, &ch, &enc);
      // A stream that changes its format midway is damaged: keep what came before.
      if (channels_ != 0 && (ch != channels_ || rate != out_.rate())) return End(out_);
      if (channels_ == 0 && (ch < 1 || ch > 2 || !out_.Begin(static_cast<int>(rate)))) return End(out_);
      channels_ = ch;
    }
    if (done > 0 && channels_ > 0) {
      const size_t frames = done / sizeof(float) / static_cast<size_t>(channels_);
      samples_.resize(frames * static_cast<size_t>(channels_));
      std::memcpy(samples_.data(), buffer_.data(), samples_.size() * sizeof(float));
      if (!out_.Add(samples_.data(), frames, channels_)) return End(out_);
    }
    if (r == MPG123_OK || r == MPG123_NEW_FORMAT) return true;
    return End(out_);  // MPG123_NEED_MORE (all input used), MPG123_DONE or an error
  }

 private:
  PcmBuilder& out_;
  mpg123_handle* mh_ = nullptr;
  int channels_ = 0;
  std::vector<unsigned char> buffer_;
  std::vector<float> samples_;
};

enum class SourceKind { kSndfile, kMpg123 };

// Opens a reader of that kind over `bytes` feeding `out`; null, with the reason, when it cannot.
std::unique_ptr<SourceReader> OpenReader(SourceKind kind, std::string_view bytes, PcmBuilder& out, std::string* error) {
  if (kind == SourceKind::kSndfile) {
    auto reader = std::make_unique<SndfileReader>(bytes, out);
    if (!reader->Open(error)) return nullptr;
    return reader;
  }
  auto reader = std::make_unique<Mpg123Reader>(out);
  if (!reader->Open(bytes, error)) return nullptr;
  return reader;
}

bool DecodeWhole(SourceKind kind, std::string_view bytes, PcmSound& sound, std::string* error) {
  PcmBuilder out(sound);
  std::unique_ptr<SourceReader> reader = OpenReader(kind, bytes, out, error);
  if (!reader) return false;
  while (reader->Step()) {
  }
  if (reader->failed() || sound.samples.empty()) {
    Fail(error, kind == SourceKind::kSndfile ? "the sound holds no samples" : "not a playable MP3 stream");
    return false;
  }
  return true;
}

// --- container sniffing ---

uint32_t Le32(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) | static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
}

bool IsRiffWave(std::string_view b) { return b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WAVE"; }

// An MPEG audio frame header at the start, or an ID3 tag before one.
bool LooksLikeMp3(std::string_view b) {
  if (b.size() >= 3 && b.substr(0, 3) == "ID3") return true;
  if (b.size() < 4) return false;
  const auto h0 = static_cast<uint8_t>(b[0]), h1 = static_cast<uint8_t>(b[1]), h2 = static_cast<uint8_t>(b[2]);
  const bool sync = h0 == 0xFF && (h1 & 0xE0) == 0xE0;
  const bool layer = (h1 & 0x06) != 0;
  const bool bitrate = (h2 & 0xF0) != 0xF0;
  const bool rate = (h2 & 0x0C) != 0x0C;
  return sync && layer && bitrate && rate;
}

// The "data" chunk of a WAVE file whose "fmt " chunk says MP3; empty when it is not one.
std::string_view Mp3InWave(std::string_view b) {
  size_t pos = 12;
  bool mp3 = false;
  while (pos + 8 <= b.size()) {
    const std::string_view id = b.substr(pos, 4);
    const uint64_t size = Le32(b.data() + pos + 4);
    const size_t body = pos + 8;
    if (id == "fmt " && size >= 2 && body + 2 <= b.size()) {
      mp3 = (static_cast<uint8_t>(b[body]) | static_cast<uint8_t>(b[body + 1]) << 8) == kWaveFormatMpegLayer3;
    } else if (id == "data") {
      if (!mp3) return {};
      return b.substr(body, static_cast<size_t>(std::min<uint64_t>(size, b.size() - body)));
    }
    pos = body + static_cast<size_t>(std::min<uint64_t>(size + (size & 1), b.size()));
  }
  return {};
}

// WAVE files go to libsndfile unless their data is MP3, MP3 to mpg123, anything else to
// libsndfile, which knows the rest.
bool DecodeAny(std::string_view bytes, PcmSound& sound, std::string* error) {
  if (IsRiffWave(bytes)) {
    if (DecodeWhole(SourceKind::kSndfile, bytes, sound, error)) return true;
    const std::string_view mp3 = Mp3InWave(bytes);
    sound.samples.clear();
    return !mp3.empty() && DecodeWhole(SourceKind::kMpg123, mp3, sound, error);
  }
  if (LooksLikeMp3(bytes)) return DecodeWhole(SourceKind::kMpg123, bytes, sound, error);
  return DecodeWhole(SourceKind::kSndfile, bytes, sound, error);
}

class PcmStream final : public AudioStream {
 public:
  PcmStream(std::shared_ptr<const PcmSound> sound, bool loop) : sound_(std::move(sound)), loop_(loop) {}
  size_t Read(float* out, size_t frames) override {
    const size_t total = sound_->frames();
    size_t written = 0;
    while (written < frames) {
      if (pos_ >= total) {
        if (!loop_ || total == 0) break;
        pos_ = 0;
      }
      const size_t n = std::min(frames - written, total - pos_);
      const int16_t* src = sound_->samples.data() + pos_ * 2;
      for (size_t i = 0; i < n * 2; ++i) out[written * 2 + i] = src[i] * (1.0f / 32768.0f);
      written += n;
      pos_ += n;
    }
    return written;
  }

 private:
  std::shared_ptr<const PcmSound> sound_;
  bool loop_ = false;
  size_t pos_ = 0;
};

// A file decoded as it plays, a chunk at a time: starting costs one chunk, not the whole file,
// and memory holds the compressed bytes and one chunk. The samples are those of DecodeAudio.
class DecodingStream final : public AudioStream {
 public:
  DecodingStream(std::shared_ptr<const std::string> file, std::string_view source, SourceKind kind, bool loop)
      : file_(std::move(file)), source_(source), kind_(kind), loop_(loop) {}

  // Opens the first pass and decodes up to its first samples; false, with the reason, when the
  // bytes give none.
  bool Prime(std::string* error) {
    if (!StartPass(error)) return false;
    while (buffer_.samples.empty() && !ended_) ended_ = !reader_->Step();
    if (buffer_.samples.empty()) {
      Fail(error, kind_ == SourceKind::kSndfile ? "the sound holds no samples" : "not a playable MP3 stream");
      return false;
    }
    return true;
  }

  size_t Read(float* out, size_t frames) override {
    size_t written = 0;
    while (written < frames) {
      const size_t have = buffer_.frames() - pos_;
      if (have > 0) {
        const size_t n = std::min(frames - written, have);
        const int16_t* src = buffer_.samples.data() + pos_ * 2;
        for (size_t i = 0; i < n * 2; ++i) out[written * 2 + i] = src[i] * (1.0f / 32768.0f);
        written += n;
        pos_ += n;
        pass_frames_ += n;
        continue;
      }
      buffer_.samples.clear();
      pos_ = 0;
      if (!ended_) {
        ended_ = !reader_->Step();
        continue;
      }
      // The next pass starts within this read, so a loop has no gap.
      if (!loop_ || pass_frames_ == 0 || !StartPass(nullptr)) break;
    }
    return written;
  }

 private:
  bool StartPass(std::string* error) {
    reader_.reset();
    builder_ = std::make_unique<PcmBuilder>(buffer_);
    reader_ = OpenReader(kind_, source_, *builder_, error);
    ended_ = reader_ == nullptr;
    pass_frames_ = 0;
    return reader_ != nullptr;
  }

  std::shared_ptr<const std::string> file_;
  std::string_view source_;  // within *file_
  SourceKind kind_;
  bool loop_;
  PcmSound buffer_;  // decoded and not yet read, from pos_
  size_t pos_ = 0;
  std::unique_ptr<PcmBuilder> builder_;
  std::unique_ptr<SourceReader> reader_;  // declared after the builder it feeds: destroyed first
  bool ended_ = true;
  size_t pass_frames_ = 0;
};

std::unique_ptr<AudioStream> OpenDecodingStream(std::shared_ptr<const std::string> file, std::string_view source,
                                                SourceKind kind, bool loop, std::string* error) {
  auto stream = std::make_unique<DecodingStream>(std::move(file), source, kind, loop);
  if (!stream->Prime(error)) return nullptr;
  return stream;
}

}  // namespace

std::shared_ptr<const PcmSound> DecodeAudio(std::string_view bytes, std::string* error) {
  auto sound = std::make_shared<PcmSound>();
  if (!DecodeAny(bytes, *sound, error)) return nullptr;
  return sound;
}

std::unique_ptr<AudioStream> MakePcmStream(std::shared_ptr<const PcmSound> sound, bool loop) {
  return std::make_unique<PcmStream>(std::move(sound), loop);
}

std::unique_ptr<AudioStream> OpenAudioStream(std::string bytes, bool loop, std::string* error) {
  auto file = std::make_shared<const std::string>(std::move(bytes));
  const std::string_view all(*file);
  if (IsRiffWave(all)) {
    if (auto stream = OpenDecodingStream(file, all, SourceKind::kSndfile, loop, error)) return stream;
    const std::string_view mp3 = Mp3InWave(all);
    if (mp3.empty()) return nullptr;
    return OpenDecodingStream(file, mp3, SourceKind::kMpg123, loop, error);
  }
  return OpenDecodingStream(file, all, LooksLikeMp3(all) ? SourceKind::kMpg123 : SourceKind::kSndfile, loop, error);
}

}  // namespace kv
