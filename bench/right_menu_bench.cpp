// Right-click figures at 800 x 600: the menu of seven items opened over the darkened screen,
// and the load screen of 20 slots, each with a save file on disk whose date it shows. One
// iteration opens the screen, presents it and closes it with a right click; the showing is
// the part before the close, so the figure is an upper bound of the time to show.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/compositor.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "persist/persist_state.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "text/window_text.h"
#include "ui/right_menu.h"
#include "ui/right_menu_state.h"

namespace kv {
namespace {

struct MenuScene {
  std::filesystem::path root;
  HeadlessPlatform platform;
  DiskFileSystem folder;
  Engine e;
  std::vector<ScriptedInput> close_events;
  std::vector<std::string> answers;

  MenuScene()
      : root(std::filesystem::temp_directory_path() / ("kv-menu-bench-" + std::to_string(::getpid()))),
        folder((std::filesystem::create_directories(root), root)),
        e(platform, folder) {
    platform.CreateMainWindow(800, 600);
    e.host.screen_width = 800;
    e.host.screen_height = 600;
    InitSceneSurfaces(e);
    FillImageRect(e.scene.background, 0, 0, 799, 599, 0x406080);
    SelectTextFont(e);
    Compose(e, nullptr);
    e.persist->savenumber = 20;
    for (int slot = 1; slot <= 20; ++slot) std::ofstream(root / ("save" + std::to_string(slot) + ".dat")) << "x";
    RightMenuState& m = *e.right_menu;
    m.action = kRightClickMenu;
    const char* names[] = {
        "\x83\x5a\x81\x5b\x83\x75",         "\x83\x8d\x81\x5b\x83\x68", "\x83\x8a\x83\x5a\x83\x62\x83\x67",
        "\x83\x58\x83\x4c\x83\x62\x83\x76", "\x83\x8d\x83\x4f",         "\x8f\x49\x97\xb9",
        "\x95\xc2\x82\xb6\x82\xe9"};
    const int actions[] = {menu_action::kSave,     menu_action::kLoad, menu_action::kReset,      menu_action::kSkip,
                           menu_action::kLookback, menu_action::kEnd,  menu_action::kWindowErase};
    for (int i = 0; i < 7; ++i) m.items.push_back({names[i], actions[i]});
    std::string error;
    ParseInputScript("rclick\n", close_events, answers, error);
  }
  ~MenuScene() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

void BM_RightClickMenuOpen(benchmark::State& state) {
  MenuScene s;
  for (auto _ : state) {
    s.platform.AddInput(s.close_events, s.answers);
    RightClickAction(s.e, -1, 0, 0);
  }
}
BENCHMARK(BM_RightClickMenuOpen)->Unit(benchmark::kMillisecond);

void BM_LoadScreenOf20Slots(benchmark::State& state) {
  MenuScene s;
  for (auto _ : state) {
    s.platform.AddInput(s.close_events, s.answers);
    std::string name;
    if (SlotMenu(s.e, false, &name) != -1) state.SkipWithError("the right click did not cancel the slot screen");
  }
}
BENCHMARK(BM_LoadScreenOf20Slots)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
