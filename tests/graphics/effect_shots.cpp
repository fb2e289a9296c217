// Transition runs with shots, for the effect tests.
#include "graphics/effect_shots.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/picture_bytes.h"

namespace kv::testing {

namespace {

// Reads the little-endian 32-bit value at byte offset at; at() throws std::out_of_range when fewer
// than four bytes remain.
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b.at(at))) |
         static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 1))) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 2))) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 3))) << 24;
}

// Gives each harness an empty folder under the test temp dir. It is named after the suite and
// test, with '/' turned into '_', and suffixed with the harness address; old contents are removed
// first.
std::filesystem::path FreshFolder(const EngineHarness& h) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("kv_fx_") + info->test_suite_name() + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // One folder per harness: a test may run several.
  const auto dir =
      std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(reinterpret_cast<uintptr_t>(&h)));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

// Decodes a shot as a 24-bit bottom-up BMP into top-down, row-major 0xRRGGBB pixels. Files shorter
// than the 54-byte header give a Picture with no pixels.
Picture ReadShot(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture p;
  if (b.size() < 54) return p;
  const uint32_t offset = U32(b, 10);
  p.width = static_cast<int>(U32(b, 18));
  p.height = static_cast<int>(U32(b, 22));
  // Rows are padded to a multiple of 4 bytes: width 320 gives 960, and width 3 gives 9 rounded up
  // to 12.
  const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) & ~size_t{3};
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const size_t at = offset + static_cast<size_t>(p.height - 1 - y) * stride + static_cast<size_t>(x) * 3;
      p.pixels.push_back(static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 2))) << 16 |
                         static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 1))) << 8 |
                         static_cast<uint8_t>(b.at(at)));
    }
  }
  return p;
}

Picture LastFrame(EngineHarness& h) {
  // Same conversion from the platform's last frame, using the frame's own stride rather than a
  // computed one.
  const FrameView f = h.platform().LastFrame();
  Picture p;
  p.width = f.width;
  p.height = f.height;
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* row = f.pixels + static_cast<size_t>(f.height - 1 - y) * static_cast<size_t>(f.stride);
    for (int x = 0; x < f.width; ++x) {
      p.pixels.push_back(static_cast<uint32_t>(row[x * 3 + 2]) << 16 | static_cast<uint32_t>(row[x * 3 + 1]) << 8 |
                         row[x * 3]);
    }
  }
  return p;
}

EffectRun RunTransition(EngineHarness& h, const std::string& effect_line, const std::vector<int>& times_ms,
                        const std::string& setup, const std::string& after) {
  h.RawFile("old.bmp", Bmp24(kFxW, kFxH, OldColour));
  h.RawFile("new.bmp", Bmp24(kFxW, kFxH, NewColour));
  const auto dir = FreshFolder(h);
  // Wait lines count from the first time the engine reads input: the transition's first frame.
  std::string input;
  // times_ms are absolute, and each wait is the gap from the previous time. For example, {0, 200}
  // gives wait 0, shot 0.bmp, wait 200, shot 1.bmp.
  int previous = 0;
  for (size_t i = 0; i < times_ms.size(); ++i) {
    input += "wait " + std::to_string(times_ms[i] - previous) + "\nshot " +
             (dir / (std::to_string(i) + ".bmp")).string() + "\n";
    previous = times_ms[i];
  }
  h.Input(input);
  // setup goes into the define section before game. The run then shows old.bmp with effect 1,
  // followed by effect_line and after.
  h.Script(";mode320\n*define\n" + setup + "game\n*start\nbg \"old.bmp\",1\n" + effect_line + "\n" + after + "\nend\n");
  EffectRun run;
  run.result = h.Run();
  EXPECT_TRUE(h.platform().shot_errors().empty());
  // Shots are read only after the run finishes, and the folder is removed once they and the last
  // frame are taken.
  for (size_t i = 0; i < times_ms.size(); ++i) run.shots.push_back(ReadShot(dir / (std::to_string(i) + ".bmp")));
  run.last = LastFrame(h);
  std::filesystem::remove_all(dir);
  return run;
}

// Weights the chosen channel of a by w and of b by 255 - w, truncating each term separately: 255
// over 0 at w = 128 gives 128.
uint32_t BlendByte(uint32_t a, uint32_t b, int w, int channel) {
  const uint32_t ca = a >> (8 * channel) & 0xFF, cb = b >> (8 * channel) & 0xFF;
  return ca * static_cast<uint32_t>(w) / 255 + cb * static_cast<uint32_t>(255 - w) / 255;
}

// Channel 2 is red, 1 green and 0 blue, giving 0xRRGGBB.
uint32_t Blend(uint32_t a, uint32_t b, int w) {
  return BlendByte(a, b, w, 2) << 16 | BlendByte(a, b, w, 1) << 8 | BlendByte(a, b, w, 0);
}

}  // namespace kv::testing
