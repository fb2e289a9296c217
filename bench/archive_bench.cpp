// Archive benchmarks: LZSS decoding (next to zlib's inflate of the same bytes), SPB decoding,
// building the index of 10 archives with 50,000 entries, and lookups in it.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/kva_format.h"
#include "archive/lzss.h"
#include "archive/spb.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "resources/resource_lookup.h"

namespace kv {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Bottom-up 24-bit rows of a painted-looking 640 x 480 picture: gradients, flat areas, hard
// edges and a little noise; after `header` zero bytes.
std::vector<uint8_t> PictureRows(size_t header = 0) {
  // Fixed seed, so every run and every benchmark get the same bytes.
  std::mt19937 rng(42);
  const int stride = Dib24Stride(kWidth);
  std::vector<uint8_t> rows(header + static_cast<size_t>(stride) * kHeight, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &rows[header + static_cast<size_t>(y * stride + 3 * x)];
      // Rows past the middle form a smooth gradient; in bottom-up storage they are the picture's
      // upper half.
      const bool sky = y > kHeight / 2;
      // Blocks are 80 x 60 cells whose column plus row is a multiple of 3; they stay flat, with no
      // noise.
      const bool block = (x / 80 + y / 60) % 3 == 0;
      for (int c = 0; c < 3; ++c) {
        int v = sky ? 120 + y / 4 + c * 20 : block ? 40 * c + 30 : (x + y) / 6 + c * 10;
        // Noise adds 0 to 2 to each channel outside the blocks.
        if (!block) v += static_cast<int>(rng() % 3);
        p[c] = static_cast<uint8_t>(v);
      }
    }
  }
  return rows;
}

// A BMP file of those rows, the way LZSS-coded pictures are stored.
std::vector<uint8_t> PictureBmp() {
  // The 54 leading zero bytes take the place of a BMP header; only the 'BM' signature is filled
  // in.
  std::vector<uint8_t> bmp = PictureRows(54);
  bmp[0] = 'B';
  bmp[1] = 'M';
  return bmp;
}

// Script-like text of about 1 MB.
std::vector<uint8_t> ScriptText() {
  std::string text;
  std::mt19937 rng(8);
  // Builds whole lines until the text reaches 1,000,000 bytes, so it ends a little past that, with
  // CRLF line ends.
  while (text.size() < 1000000) {
    text += "*scene" + std::to_string(rng() % 500) + "\r\nbg \"bg\\\\room" + std::to_string(rng() % 30) +
            ".bmp\",10\r\nmov %" + std::to_string(rng() % 200) + "," + std::to_string(rng() % 1000) +
            "\r\nThe quick brown fox jumps over the lazy dog.@\r\n";
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

void LzssDecodeBench(benchmark::State& state, const std::vector<uint8_t>& data) {
  // Encoding happens once, outside the timed loop; only LzssDecode is measured.
  const std::vector<uint8_t> packed = LzssEncode(data);
  std::vector<uint8_t> out(data.size());
  LzssRing ring;
  for (auto _ : state) {
    size_t n = LzssDecode(packed, packed.size(), ring, out.data(), out.size());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  // Throughput counts decoded bytes, as InflateBench does, so the two figures compare directly;
  // ratio is the packed size over the original size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}

void InflateBench(benchmark::State& state, const std::vector<uint8_t>& data) {
  // compress2 shrinks bound to the real packed length, which the resize then keeps.
  uLongf bound = compressBound(data.size());
  std::vector<uint8_t> packed(bound);
  if (compress2(packed.data(), &bound, data.data(), data.size(), Z_BEST_COMPRESSION) != Z_OK) {
    state.SkipWithError("compress2 failed");
    return;
  }
  packed.resize(bound);
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    // Reset on each pass, because uncompress overwrites n with the length it produced.
    uLongf n = out.size();
    if (uncompress(out.data(), &n, packed.data(), packed.size()) != Z_OK) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}

void BM_LzssDecode_Picture(benchmark::State& state) { LzssDecodeBench(state, PictureBmp()); }
void BM_ZlibInflate_Picture(benchmark::State& state) { InflateBench(state, PictureBmp()); }
void BM_LzssDecode_Script(benchmark::State& state) { LzssDecodeBench(state, ScriptText()); }
void BM_ZlibInflate_Script(benchmark::State& state) { InflateBench(state, ScriptText()); }
BENCHMARK(BM_LzssDecode_Picture);
BENCHMARK(BM_ZlibInflate_Picture);
BENCHMARK(BM_LzssDecode_Script);
BENCHMARK(BM_ZlibInflate_Script);

void BM_SpbDecode(benchmark::State& state) {
  const std::vector<uint8_t> rows = PictureRows();
  const std::vector<uint8_t> stream = SpbEncode(rows.data(), Dib24Stride(kWidth), kWidth, kHeight);
  std::vector<uint8_t> out(rows.size());
  // The size check runs once and is not timed; a refused stream stops the benchmark before its
  // loop.
  auto size = SpbCheckedSize(stream);
  if (!size) {
    state.SkipWithError("refused");
    return;
  }
  for (auto _ : state) {
    SpbDecodeInto(stream, *size, out.data(), Dib24Stride(kWidth));
    benchmark::ClobberMemory();
  }
  // Compared after the loop, so the check is not timed.
  if (out != rows) state.SkipWithError("decoded pixels differ");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);  // pixels
  // Stream bytes times 8, over 640 x 480 = 307,200 pixels.
  state.counters["bits/pixel"] = static_cast<double>(stream.size()) * 8 / (kWidth * kHeight);
}
BENCHMARK(BM_SpbDecode);

// Ten archives of 5,000 entries each on disk, named like a game's resources.
struct ArchiveSet {
  ArchiveSet() {
    // The process id keeps two runs at the same time from sharing a folder.
    folder = std::filesystem::temp_directory_path() / ("kv_archive_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const char* kinds[] = {"bg", "ch", "se", "voice", "bgm", "sys", "ev", "cg", "anim", "etc"};
    for (int n = 0; n < 10; ++n) {
      std::vector<KvaEntryToWrite> entries;
      // Names are unique: archive n prefixes each one with kinds[n] and numbers them 0 to 4,999,
      // giving 50,000 in all; odd archives use .wav. Example: n = 1, i = 2 gives "ch\voice_2.wav".
      for (int i = 0; i < 5000; ++i) {
        std::string name =
            std::string(kinds[n]) + "\\" + kinds[(n + i) % 10] + "_" + std::to_string(i) + (n % 2 ? ".wav" : ".bmp");
        names.push_back(name);
        // Each entry stores 16 bytes, all equal to the low byte of i.
        entries.push_back({name, Compression::kStored, std::vector<uint8_t>(16, static_cast<uint8_t>(i)), 16});
      }
      std::vector<uint8_t> bytes;
      std::string error;
      BuildKva(entries, 0, bytes, error);
      std::ofstream(folder / ArchiveFileName("", n), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Fixed shuffle, so lookups hit names in a scattered but repeatable order.
    std::shuffle(names.begin(), names.end(), std::mt19937(3));
    disk = std::make_unique<DiskFileSystem>(folder);
    // Built after the archives are on disk; engine is the last member, so it is destroyed before
    // the platform and folder it uses.
    engine = std::make_unique<Engine>(platform, *disk);
  }
  ~ArchiveSet() { std::filesystem::remove_all(folder); }

  std::filesystem::path folder;
  std::vector<std::string> names;
  HeadlessPlatform platform{HeadlessOptions{}};
  std::unique_ptr<DiskFileSystem> disk;
  std::unique_ptr<Engine> engine;
};

ArchiveSet& Archives() {
  // Built once, on first use, and shared by every benchmark below; its destructor removes the
  // folder at exit.
  static ArchiveSet set;
  return set;
}

void BM_BuildArchiveIndex(benchmark::State& state) {
  ArchiveSet& set = Archives();
  Engine& e = *set.engine;
  for (auto _ : state) {
    state.PauseTiming();
    // The reset is paused out of the timing, so each pass measures one BuildArchiveIndex from
    // scratch.
    e.archive = ArchiveState();  // a new run: nothing opened, listed or indexed yet
    e.archive.mode = true;
    e.files.Invalidate();
    state.ResumeTiming();
    BuildArchiveIndex(e);
  }
  // All 10 x 5,000 entries must be in the index.
  if (e.archive.index.size() != 50000) state.SkipWithError("not all entries indexed");
  state.counters["entries"] = static_cast<double>(e.archive.index.size());
}
BENCHMARK(BM_BuildArchiveIndex)->Unit(benchmark::kMillisecond);

// Looks up `count` of the 50,000 names (all of them: every lookup goes to memory the caches
// no longer hold; a few hundred: what a scene that reloads its pictures asks for).
void LookupBench(benchmark::State& state, size_t count) {
  ArchiveSet& set = Archives();
  Engine& e = *set.engine;
  // Rebuilt here, so the index does not depend on which benchmarks ran before on the shared
  // engine.
  e.archive = ArchiveState();
  e.archive.mode = true;
  BuildArchiveIndex(e);
  // Requests as scripts write them: upper case and "/" separators, which the lookup normalises.
  // A script's name has just been read into a string when it is looked up, so the requests
  // lie one after the other in one buffer rather than scattered over the heap.
  std::string buffer;
  std::vector<std::pair<size_t, size_t>> spans;
  for (size_t n = 0; n < count; ++n) {
    const std::string& name = set.names[n];
    spans.emplace_back(buffer.size(), name.size());
    // ASCII only: 'a' to 'z' minus 32 is upper case. Example: "bg\bg_0.bmp" becomes "BG/BG_0.BMP".
    for (char c : name) buffer.push_back(c == '\\' ? '/' : static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  }
  std::vector<std::string_view> requests;
  // The views are made only once buffer stops growing, since push_back may move its bytes.
  for (auto [at, length] : spans) requests.emplace_back(buffer.data() + at, length);
  size_t i = 0, found = 0;
  for (auto _ : state) {
    auto hit = ArchiveLookup(e, requests[i]);
    found += hit.has_value();
    benchmark::DoNotOptimize(hit);
    // Wraps around, so a long run cycles through the same requests.
    if (++i == requests.size()) i = 0;
  }
  // Every request names an indexed entry, so each lookup must hit.
  if (found != static_cast<size_t>(state.iterations())) state.SkipWithError("a name was not found");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_ArchiveLookup(benchmark::State& state) { LookupBench(state, Archives().names.size()); }
BENCHMARK(BM_ArchiveLookup);
// The first 300 of the shuffled names, a fixed sample spread across all ten archives.
void BM_ArchiveLookupFewNames(benchmark::State& state) { LookupBench(state, 300); }
BENCHMARK(BM_ArchiveLookupFewNames);

void BM_ArchiveLookupMiss(benchmark::State& state) {
  ArchiveSet& set = Archives();
  Engine& e = *set.engine;
  e.archive = ArchiveState();
  e.archive.mode = true;
  BuildArchiveIndex(e);
  std::vector<std::string> requests;
  // No generated name contains "missing_", so all 1,000 lookups miss; unlike LookupBench, hits are
  // not counted.
  for (int i = 0; i < 1000; ++i) requests.push_back("bg\\missing_" + std::to_string(i) + ".bmp");
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ArchiveLookup(e, requests[i]));
    if (++i == requests.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ArchiveLookupMiss);

}  // namespace
}  // namespace kv
