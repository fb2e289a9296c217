// String sprites: `strsp`, `logsp`, `logsp2` and their hidden forms put a string, laid out like a
// page of the text window, into a sprite.
#include <string>
#include <vector>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/compositor.h"
#include "graphics/string_pictures.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "text/text_display.h"

namespace kv {

namespace {

// The slot of a rendered string carries this name instead of a file's.
constexpr std::string_view kStringSpriteName = "bklg";

// The text settings a string sprite may replace for its rendering, put back afterwards (also
// when the rendering ends in a script error).
class TextSettingsScope {
 public:
  explicit TextSettingsScope(TextWindow& t)
      : t_(t),
        columns_(t.columns),
        rows_(t.rows),
        font_w_(t.font_w),
        font_h_(t.font_h),
        pitch_x_(t.pitch_x),
        pitch_y_(t.pitch_y),
        bold_(t.bold),
        shadow_(t.shadow),
        font_name_(t.font_name) {
    if (!t.sprite_font.use_window_font) t.font_name = t.sprite_font.name;
  }
  ~TextSettingsScope() {
    t_.columns = columns_, t_.rows = rows_, t_.font_w = font_w_, t_.font_h = font_h_;
    t_.pitch_x = pitch_x_, t_.pitch_y = pitch_y_, t_.bold = bold_, t_.shadow = shadow_;
    t_.font_name = font_name_;
  }
  TextSettingsScope(const TextSettingsScope&) = delete;
  TextSettingsScope& operator=(const TextSettingsScope&) = delete;

 private:
  TextWindow& t_;
  int columns_, rows_, font_w_, font_h_, pitch_x_, pitch_y_, bold_, shadow_;
  std::string font_name_;
};

SpriteSlot& Slot(Engine& e, int32_t n) {
  if (n < 0 || n >= kSpriteCount) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgSpriteNumberRange, {std::to_string(n)}));
  }
  return e.scene.sprites[static_cast<size_t>(n)];
}

// The optional colour list after the last parameter.
std::vector<int32_t> ReadColours(Engine& e) {
  std::vector<int32_t> colours;
  while (NextIsComma(e)) {
    ExpectComma(e);
    colours.push_back(ReadColourParam(e, /*exact_length=*/true));
  }
  return colours;
}

struct Placement {
  int32_t number = 0;
  std::string text;
  int32_t x = 0, y = 0;
};

Placement ReadPlacement(Engine& e) {
  Placement p;
  p.number = ReadNumber(e);
  ExpectComma(e);
  p.text = ReadString(e);
  ExpectComma(e);
  p.x = ReadNumber(e);
  ExpectComma(e);
  p.y = ReadNumber(e);
  return p;
}

// Character size and spacing: width, height, extra x, extra y.
void ReadMetrics(Engine& e, TextWindow& t) {
  ExpectComma(e);
  const int32_t w = ReadNumber(e);
  ExpectComma(e);
  const int32_t h = ReadNumber(e);
  ExpectComma(e);
  const int32_t ex = ReadNumber(e);
  ExpectComma(e);
  const int32_t ey = ReadNumber(e);
  t.font_w = w;
  t.font_h = h;
  t.pitch_x = static_cast<int32_t>(static_cast<uint32_t>(w) + static_cast<uint32_t>(ex));
  t.pitch_y = static_cast<int32_t>(static_cast<uint32_t>(h) + static_cast<uint32_t>(ey));
}

void Place(Engine& e, const Placement& p, const std::vector<int32_t>& colours, bool visible) {
  SpriteSlot& slot = Slot(e, p.number);
  if (!slot.name.empty() && slot.visible != 0) AddSpriteDirty(e, slot);
  slot.x = p.x;
  slot.y = p.y;
  slot.name = std::string(kStringSpriteName);
  slot.visible = 0;
  RenderTextPicture(e, slot.image, p.text, colours);
  slot.visible = visible ? 1 : 0;
  if (visible) AddSpriteDirty(e, slot);
}

void StrSp(Engine& e, bool visible) {
  TextWindow& t = e.text;
  Placement p = ReadPlacement(e);
  HideTextWindow(e);
  TextSettingsScope scope(t);
  ExpectComma(e);
  t.columns = ReadNumber(e);
  ExpectComma(e);
  t.rows = ReadNumber(e);
  ReadMetrics(e, t);
  ExpectComma(e);
  t.bold = ReadNumber(e);
  ExpectComma(e);
  t.shadow = ReadNumber(e);
  Place(e, p, ReadColours(e), visible);
}

void LogSp(Engine& e, bool visible) {
  Placement p = ReadPlacement(e);
  HideTextWindow(e);
  TextSettingsScope scope(e.text);
  Place(e, p, ReadColours(e), visible);
}

void LogSp2(Engine& e, bool visible) {
  TextWindow& t = e.text;
  Placement p = ReadPlacement(e);
  HideTextWindow(e);
  TextSettingsScope scope(t);
  ReadMetrics(e, t);
  // A comma after the spacing always brings bold and shadow; colours can only follow them.
  if (NextIsComma(e)) {
    ExpectComma(e);
    t.bold = ReadNumber(e);
    ExpectComma(e);
    t.shadow = ReadNumber(e);
  }
  Place(e, p, ReadColours(e), visible);
}

void cmd_strsp(Engine& e) { StrSp(e, true); }
void cmd_strsph(Engine& e) { StrSp(e, false); }
void cmd_logsp(Engine& e) { LogSp(e, true); }
void cmd_logsph(Engine& e) { LogSp(e, false); }
void cmd_logsp2(Engine& e) { LogSp2(e, true); }
void cmd_logsph2(Engine& e) { LogSp2(e, false); }

// clang-format off
const CommandEntry kStringSpriteCommands[] = {
    {"strsp",   cmd_strsp},
    {"strsph",  cmd_strsph},
    {"logsp",   cmd_logsp},
    {"logsph",  cmd_logsph},
    {"logsp2",  cmd_logsp2},
    {"logsph2", cmd_logsph2},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> StringSpriteCommands() { return kStringSpriteCommands; }

}  // namespace kv
