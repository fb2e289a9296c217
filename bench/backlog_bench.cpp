// Backlog figures at 800 x 600: the viewer opened on a history of 10,000 full pages (29 x 20
// characters of 26 x 26 glyphs with shadow) and paged through with the wheel, per page shown;
// and the memory such a history takes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/compositor.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "text/page_record.h"
#include "text/window_text.h"
#include "ui/backlog.h"

namespace kv {
namespace {

constexpr int kPages = 10000;

struct BacklogScene {
  HeadlessPlatform platform;
  MemoryFileSystem folder;
  Engine e{platform, folder};
  BacklogScene() {
    platform.CreateMainWindow(800, 600);
    e.host.screen_width = 800;
    e.host.screen_height = 600;
    InitSceneSurfaces(e);
    FillImageRect(e.scene.background, 0, 0, 799, 599, 0x406080);
    TextWindow& t = e.text;
    t.columns = 29;
    t.rows = 20;
    t.win_x1 = t.win_y1 = 0;
    t.win_x2 = 799;
    t.win_y2 = 599;
    t.max_pages = kPages;
    SelectTextFont(e);
    e.text.window_in_scene = true;
    Compose(e, nullptr);
    std::vector<std::string> pages;
    for (int p = 0; p < kPages; ++p) pages.push_back(Page(p));
    RestorePageHistory(e, std::move(pages));
  }
  // A full page of hiragana and kanji, different from page to page.
  std::string Page(int p) const {
    std::string text;
    for (int line = 0; line < e.text.rows; ++line) {
      for (int col = 0; col < e.text.columns; ++col) {
        const int n = p * 7 + line * e.text.columns + col;
        text += static_cast<char>(n % 2 == 0 ? 0x82 : 0x88);
        text += static_cast<char>(n % 2 == 0 ? 0x9F + n % 83 : 0x9F + n % 93);
      }
      if (line + 1 < e.text.rows) text += '\n';
    }
    return text;
  }
};

// One run of the viewer per iteration: opened on the newest page, `turns` pages older by the
// wheel, closed by a right click. The figure is per page shown (the opening one included).
void BM_BacklogPaging(benchmark::State& state) {
  BacklogScene s;
  const int turns = static_cast<int>(state.range(0));
  std::string input;
  for (int k = 0; k < turns; ++k) input += "wheel 1\n";
  input += "rclick\n";
  std::vector<ScriptedInput> events;
  std::vector<std::string> answers;
  std::string error;
  ParseInputScript(input, events, answers, error);
  s.platform.AddInput(events, answers);
  ShowBacklog(s.e);  // warms the glyph cache for the characters used
  for (auto _ : state) {
    s.platform.AddInput(events, answers);
    ShowBacklog(s.e);
  }
  // items_per_second is pages per second.
  state.SetItemsProcessed(state.iterations() * (turns + 1));
}
BENCHMARK(BM_BacklogPaging)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The memory of a history of 10,000 full pages: the page bytes with their allocations (each
// counted with 16 bytes of allocator overhead).
void BM_BacklogHistoryMemory(benchmark::State& state) {
  BacklogScene s;
  for (auto _ : state) benchmark::DoNotOptimize(PageCount(s.e));
  double bytes = static_cast<double>(s.e.text.page_history.capacity() * sizeof(std::string));
  for (const std::string& p : s.e.text.page_history) bytes += static_cast<double>(p.capacity() + 1 + 16);
  state.counters["history_MB"] = bytes / (1024.0 * 1024.0);
  state.counters["pages"] = static_cast<double>(PageCount(s.e));
}
BENCHMARK(BM_BacklogHistoryMemory)->Iterations(1);

}  // namespace
}  // namespace kv
