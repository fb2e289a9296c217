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

// Stereo floats at the file's own rate, before resampling.
struct RawAudio {
  std::vector<float> samples;
  int rate = 0;
};

void Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
}

// Most source frames worth decoding: enough for kMaxDecodedFrames after resampling.
size_t SourceFrameLimit(int rate) { return kMaxDecodedFrames / kAudioRate * static_cast<size_t>(rate) + 1; }

// Appends `frames` frames of `channels` interleaved samples as stereo (mono doubled, further
// channels dropped).
void AppendStereo(std::vector<float>& out, const float* in, size_t frames, int channels) {
  for (size_t i = 0; i < frames; ++i) {
    const float* f = in + i * static_cast<size_t>(channels);
    out.push_back(f[0]);
    out.push_back(channels > 1 ? f[1] : f[0]);
  }
}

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

bool DecodeWithSndfile(std::string_view bytes, RawAudio& out, std::string* error) {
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
  } else if (info.samplerate < kMinRate || info.samplerate > kMaxRate) {
    ok = false;
    Fail(error, "unsupported sample rate " + std::to_string(info.samplerate));
  }
  if (ok) {
    out.rate = info.samplerate;
    const size_t limit = SourceFrameLimit(info.samplerate);
    constexpr sf_count_t kChunkFrames = 4096;
    std::vector<float> chunk(static_cast<size_t>(kChunkFrames * info.channels));
    size_t total = 0;
    while (total < limit) {
      const sf_count_t got = sf_readf_float(sf, chunk.data(), kChunkFrames);
      if (got <= 0) break;
      const size_t n = std::min(static_cast<size_t>(got), limit - total);
      AppendStereo(out.samples, chunk.data(), n, info.channels);
      total += n;
    }
    if (total == 0) {
      ok = false;
      Fail(error, "the sound holds no samples");
    }
  }
  sf_close(sf);
  return ok;
}

// --- mpg123 ---

bool DecodeWithMpg123(std::string_view bytes, RawAudio& out, std::string* error) {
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
  int channels = 0;
  size_t total = 0;
  size_t limit = 0;
  std::vector<unsigned char> buffer(64 * 1024);
  while (ok) {
    size_t done = 0;
    const int r = mpg123_read(mh, buffer.data(), buffer.size(), &done);
    if (r == MPG123_NEW_FORMAT) {
      long rate = 0;
      int ch = 0, enc = 0;
      mpg123_getformat(mh, &rate, &ch, &enc);
      // A stream that changes its format midway is damaged: keep what came before.
      if (channels != 0 && (ch != channels || rate != out.rate)) break;
      channels = ch;
      out.rate = static_cast<int>(rate);
      limit = SourceFrameLimit(out.rate);
    }
    if (done > 0 && channels > 0) {
      const size_t frames = std::min(done / sizeof(float) / static_cast<size_t>(channels), limit - total);
      std::vector<float> f(frames * static_cast<size_t>(channels));
      std::memcpy(f.data(), buffer.data(), f.size() * sizeof(float));
      AppendStereo(out.samples, f.data(), frames, channels);
      total += frames;
      if (total >= limit) break;
    }
    if (r == MPG123_OK || r == MPG123_NEW_FORMAT) continue;
    break;  // MPG123_NEED_MORE (all input used), MPG123_DONE or an error
  }
  mpg123_delete(mh);
  if (!ok || total == 0 || out.rate < kMinRate || out.rate > kMaxRate) {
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

bool DecodeRaw(std::string_view bytes, RawAudio& raw, std::string* error) {
  if (IsRiffWave(bytes)) {
    if (DecodeWithSndfile(bytes, raw, error)) return true;
    const std::string_view mp3 = Mp3InWave(bytes);
    return !mp3.empty() && DecodeWithMpg123(mp3, raw, error);
  }
  if (LooksLikeMp3(bytes)) return DecodeWithMpg123(bytes, raw, error);
  return DecodeWithSndfile(bytes, raw, error);
}

std::vector<float> Resample(const std::vector<float>& in, int rate) {
  const double ratio = static_cast<double>(kAudioRate) / rate;
  const size_t in_frames = in.size() / 2;
  const size_t out_capacity = std::min(static_cast<size_t>(std::ceil(in_frames * ratio)) + 16, kMaxDecodedFrames);
  std::vector<float> out(out_capacity * 2);
  SRC_DATA d{};
  d.data_in = in.data();
  d.input_frames = static_cast<long>(in_frames);
  d.data_out = out.data();
  d.output_frames = static_cast<long>(out_capacity);
  d.src_ratio = ratio;
  d.end_of_input = 1;
  if (src_simple(&d, SRC_SINC_FASTEST, 2) != 0) return {};
  out.resize(static_cast<size_t>(d.output_frames_gen) * 2);
  return out;
}

int16_t ToInt16(float v) { return static_cast<int16_t>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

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
  RawAudio raw;
  if (!DecodeRaw(bytes, raw, error)) return nullptr;
  if (raw.rate != kAudioRate) {
    raw.samples = Resample(raw.samples, raw.rate);
    if (raw.samples.empty()) {
      Fail(error, "the sound could not be resampled");
      return nullptr;
    }
  }
  auto sound = std::make_shared<PcmSound>();
  const size_t n = std::min(raw.samples.size(), kMaxDecodedFrames * 2);
  sound->samples.resize(n);
  for (size_t i = 0; i < n; ++i) sound->samples[i] = ToInt16(raw.samples[i]);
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
