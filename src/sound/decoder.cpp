// Audio decoding: libsndfile for WAVE, Ogg Vorbis and FLAC, mpg123 for MP3, libsamplerate to
// bring every rate to the mix's 44,100 Hz. Whole files are decoded at once into memory.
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

bool DecodeWithSndfile(std::string_view bytes, PcmSound& sound, std::string* error) {
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  MemoryFile file{reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<sf_count_t>(bytes.size()), 0};
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (sf == nullptr) {
    Fail(error, std::string("not a sound file: ") + sf_strerror(nullptr));
    return false;
  }
  bool ok = true;
  if (info.channels < 1 || info.channels > kMaxChannels) {
    ok = false;
    Fail(error, "unsupported channel count " + std::to_string(info.channels));
  }
  PcmBuilder out(sound);
  if (ok && !out.Begin(info.samplerate)) {
    ok = false;
    Fail(error, "unsupported sample rate " + std::to_string(info.samplerate));
  }
  if (ok) {
    constexpr sf_count_t kChunkFrames = 4096;
    std::vector<float> chunk(static_cast<size_t>(kChunkFrames * info.channels));
    for (;;) {
      const sf_count_t got = sf_readf_float(sf, chunk.data(), kChunkFrames);
      if (got <= 0 || !out.Add(chunk.data(), static_cast<size_t>(got), info.channels)) break;
    }
    if (!out.Finish() || out.source_frames() == 0 || sound.samples.empty()) {
      ok = false;
      Fail(error, "the sound holds no samples");
    }
  }
  sf_close(sf);
  return ok;
}

// --- mpg123 ---

bool DecodeWithMpg123(std::string_view bytes, PcmSound& sound, std::string* error) {
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (mh == nullptr) {
    Fail(error, "the MP3 decoder could not start");
    return false;
  }
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (size_t i = 0; i < rate_count; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  bool ok = mpg123_open_feed(mh) == MPG123_OK &&
            mpg123_feed(mh, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == MPG123_OK;
  PcmBuilder out(sound);
  int channels = 0;
  std::vector<unsigned char> buffer(64 * 1024);
  std::vector<float> samples;
  while (ok) {
    size_t done = 0;
    const int r = mpg123_read(mh, buffer.data(), buffer.size(), &done);
    if (r == MPG123_NEW_FORMAT) {
      long rate = 0;
      int ch = 0, enc = 0;
      mpg123_getformat(mh, &rate, &ch, &enc);
      // A stream that changes its format midway is damaged: keep what came before.
      if (channels != 0 && (ch != channels || rate != out.rate())) break;
      if (channels == 0 && (ch < 1 || ch > 2 || !out.Begin(static_cast<int>(rate)))) break;
      channels = ch;
    }
    if (done > 0 && channels > 0) {
      const size_t frames = done / sizeof(float) / static_cast<size_t>(channels);
      samples.resize(frames * static_cast<size_t>(channels));
      std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(float));
      if (!out.Add(samples.data(), frames, channels)) break;
    }
    if (r == MPG123_OK || r == MPG123_NEW_FORMAT) continue;
    break;  // MPG123_NEED_MORE (all input used), MPG123_DONE or an error
  }
  mpg123_delete(mh);
  if (!ok || !out.Finish() || sound.samples.empty()) {
    Fail(error, "not a playable MP3 stream");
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

bool DecodeAny(std::string_view bytes, PcmSound& sound, std::string* error) {
  if (IsRiffWave(bytes)) {
    if (DecodeWithSndfile(bytes, sound, error)) return true;
    const std::string_view mp3 = Mp3InWave(bytes);
    sound.samples.clear();
    return !mp3.empty() && DecodeWithMpg123(mp3, sound, error);
  }
  if (LooksLikeMp3(bytes)) return DecodeWithMpg123(bytes, sound, error);
  return DecodeWithSndfile(bytes, sound, error);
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
  std::shared_ptr<const PcmSound> sound = DecodeAudio(bytes, error);
  if (!sound) return nullptr;
  return MakePcmStream(std::move(sound), loop);
}

}  // namespace kv
