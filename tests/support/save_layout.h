// A save file written by hand from the documented layout, for checking the engine's files byte
// by byte and for loading files the engine did not write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::testing {

class LayoutBuilder {
 public:
  LayoutBuilder& I32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<char>((u >> shift) & 0xFF));
    return *this;
  }
  LayoutBuilder& Str(std::string_view s) {
    bytes_.append(s);
    bytes_.push_back('\0');
    return *this;
  }
  LayoutBuilder& Raw(std::string_view s) {
    bytes_.append(s);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// What a freshly started game holds, field by field; tests change what their script changed.
struct LayoutState {
  int32_t version = 1;
  std::string background = "black";
  int32_t speed = 20;
  struct Sprite {
    std::string name;
    int32_t x = 0, y = 0, visible = 0, cell = 0, opacity = -1;
  };
  std::vector<Sprite> sprites = std::vector<Sprite>(1000);
  std::vector<int32_t> nums = std::vector<int32_t>(200);
  std::vector<std::string> strs = std::vector<std::string>(200);
  std::vector<int32_t> stack;
  int32_t monocro = 0, mono_b = 0, mono_g = 0, mono_r = 0, nega = 0;
  std::vector<int32_t> arrays;
  std::vector<std::string> pages;
  int32_t lines = 0, colons = 0;
};

inline std::string BuildSaveFile(const LayoutState& s) {
  LayoutBuilder b;
  b.I32(s.version).I32(1).I32(1).I32(0).I32(1);  // version, bold, shadow, page length, rmode
  b.I32(255).I32(255).I32(255);                  // text colour red, blue, green
  b.Str("").Str("");                             // cursors
  b.I32(1).I32(0).Str("");                       // windoweffect
  b.I32(21).I32(16).I32(23).I32(16);             // text origin, characters, lines
  b.I32(26).I32(26).I32(26).I32(28);             // font and pitches
  b.I32(0x999999).I32(s.speed);                  // window colour, text speed
  b.I32(0).I32(0).I32(640).I32(480).Str("");     // window rectangle and picture
  b.I32(1).I32(1).I32(0).I32(0).I32(0).I32(0);   // cursor placement
  b.Str(s.background);
  b.Str("").Str("").Str("");
  for (int i = 0; i < 9; ++i) b.I32(0);  // standing x, y, cell
  b.I32(-1).I32(-1).I32(-1);             // standing opacity
  for (const auto& sp : s.sprites) b.Str(sp.name).I32(sp.x).I32(sp.y).I32(sp.visible).I32(sp.cell).I32(sp.opacity);
  for (int n = 0; n < 200; ++n) b.I32(s.nums[n]).Str(s.strs[n]);
  b.I32(static_cast<int32_t>(s.stack.size()));
  for (int32_t v : s.stack) b.I32(v);
  b.I32(s.monocro).I32(s.mono_b).I32(s.mono_g).I32(s.mono_r).I32(s.nega);
  b.Str("").Str("");                                     // MIDI, wave
  b.I32(-1).I32(0).I32(0).I32(0).I32(0).I32(0).Str("");  // CD track, loops, music
  b.I32(1).I32(1);                                       // erasetextwindow, textmode
  if (s.version >= 1) {
    for (int i = 0; i < 100; ++i) b.I32(0).I32(-1).I32(0).I32(0).I32(0).I32(0).I32(0);
    for (int i = 0; i < 100; ++i) b.I32(0).I32(-1).I32(0).I32(0).I32(0).I32(0);
  }
  b.I32(1).I32(0).I32(1).Str("");  // speed choice, allsphide, backlog on, btndef
  for (int32_t v : s.arrays) b.I32(v);
  b.I32(0).I32(0).Str("").Str("");   // effect speed, erase by effects, intro and loop
  b.I32(0).I32(-1).I32(-1).Str("");  // ruby
  b.I32(static_cast<int32_t>(s.pages.size()));
  for (const auto& p : s.pages) b.Str(p);
  b.I32(s.lines).I32(s.colons);
  return b.bytes();
}

}  // namespace kv::testing
