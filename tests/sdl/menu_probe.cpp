// A window of the SDL backend with the game's menu bar, for the end-to-end test under Xvfb:
// prints the bar's layout, then every input event the engine would receive, one per line
// ("down X Y", "up X Y", "key VK", "command N", "cursor X Y"), and ends on the close box, on
// command 40001 or after 60 seconds. Typing "w" warps the mouse to game (100, 100) and reports
// where the backend then says it is; "f" and "g" switch full screen on and off ("fullscreen 1"),
// "a" and "d" attach and detach the bar.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/sjis.h"
#include "graphics/cursor_file.h"
#include "platform/sdl/sdl_platform.h"

namespace {

kv::MenuItem Item(const char* utf8, int command, bool checked = false) {
  kv::MenuItem m;
  m.text_sjis = kv::Utf8ToSjis(utf8);
  m.command = command;
  m.checked = checked;
  return m;
}

kv::MenuItem Separator() {
  kv::MenuItem m;
  m.separator = true;
  return m;
}

kv::MenuItem Disabled(const char* utf8, int command) {
  kv::MenuItem m = Item(utf8, command);
  m.enabled = false;
  return m;
}

kv::MenuItem Popup(const char* utf8, std::vector<kv::MenuItem> children) {
  kv::MenuItem m = Item(utf8, 0);
  m.children = std::move(children);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  kv::SdlPlatform platform;
  if (!platform.ok()) {
    std::fprintf(stderr, "no video: %s\n", platform.error().c_str());
    return 2;
  }
  const int w = 640, h = 480;
  platform.CreateMainWindow(w, h);
  platform.SetWindowTitle(kv::Utf8ToSjis("Kestrovan menu probe"));
  platform.SetMenuBar({
      Popup("画面(&V)", {Item("フルスクリーン\tAlt+Enter", 40002), Item("ウィンドウ", 40003, true), Separator(),
                         Disabled("バージョン情報", 40005)}),
      Popup("CD-DA(&C)",
            {Item("演奏ドライブ選択", 40020), Popup("CD-DA再生", {Item("オン", 40021, true), Item("オフ", 40022)})}),
      Item("終了(&X)", 40001),
  });
  // A cursor file given on the command line is shown over the game area.
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<kv::CursorImage> image = kv::ParseCursorFile(bytes);
    std::printf("cursor-file %s\n", platform.SetCursorImage(image ? &*image : nullptr, bytes) ? "shown" : "refused");
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * 3 * h, 0x40);
  platform.Present({pixels.data(), w, h, w * 3, {}});
  platform.ShowMainWindow();

  const kv::MenuBarModel& menu = platform.menu_bar();
  std::printf("bar %d item %d\n", menu.bar_height(), menu.item_height());
  for (const kv::MenuEntry& t : menu.bar()) std::printf("title %d %d\n", t.rect.x, t.rect.w);
  std::fflush(stdout);

  const uint32_t start = platform.NowMs();
  while (platform.NowMs() - start < 60000) {
    kv::InputEvent ev;
    if (!platform.PollEvent(ev)) {
      platform.SleepMs(5);
      continue;
    }
    switch (ev.type) {
      case kv::InputEventType::kMouseDown: std::printf("down %d %d\n", ev.x, ev.y); break;
      case kv::InputEventType::kMouseUp: std::printf("up %d %d\n", ev.x, ev.y); break;
      case kv::InputEventType::kKeyDown: std::printf("key %d\n", ev.key); break;
      case kv::InputEventType::kChar:
        if (ev.ch == 'w') {
          platform.WarpMouse(100, 100);
          int x = -1, y = -1;
          platform.GetMousePosition(x, y);
          std::printf("cursor %d %d\n", x, y);
        } else if (ev.ch == 'f' || ev.ch == 'g') {
          const bool ok = platform.SetFullScreen(ev.ch == 'f');
          std::printf("fullscreen %d%s\n", ev.ch == 'f' ? 1 : 0, ok ? "" : " refused");
        } else if (ev.ch == 'a' || ev.ch == 'd') {
          platform.SetMenuBarAttached(ev.ch == 'a');
          std::printf("attached %d\n", ev.ch == 'a' ? 1 : 0);
        }
        break;
      case kv::InputEventType::kMenuCommand: std::printf("command %d\n", ev.command); break;
      case kv::InputEventType::kClose: return 0;
      default: break;
    }
    std::fflush(stdout);
    if (ev.type == kv::InputEventType::kMenuCommand && ev.command == 40001) return 0;
  }
  return 1;
}
