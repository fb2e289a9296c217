// The wait cursors and backlog buttons a game loads at start, when archive mode is on, the
// archive lacks their pictures and `noloaderror` is given.
#include <gtest/gtest.h>

#include "archive/kva_format.h"
#include "archive/lzss.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"
#include "ui/wait_state.h"

namespace kv::testing {
namespace {

std::string ArchiveWith(const std::string& name, const std::string& bytes) {
  std::vector<uint8_t> raw(bytes.begin(), bytes.end());
  std::vector<uint8_t> kva;
  std::string error;
  EXPECT_TRUE(BuildKva({{name, Compression::kLzss, LzssEncode(raw), static_cast<uint32_t>(raw.size())}}, 0, kva, error))
      << error;
  return std::string(kva.begin(), kva.end());
}

TEST(ArchiveCursors, MissingBmpCursorsStandInAsSmallBlackPictures) {
  for (const char* switches : {"kva\nnoloaderror", "kva"}) {
    EngineHarness h({.auto_answer = true});
    h.RawFile("arc.kva", ArchiveWith("bg.bmp", Bmp24(4, 4, [](int, int) { return 0x3060C0u; })));
    h.Script(std::string("*define\n") + switches + "\ngame\n*start\nbg \"bg.bmp\",1\n" + u8"はじめ@\nmov %0,1\nend\n");
    const RunResult r = h.Run();
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << switches << ": " << Utf8(r.message);
    EXPECT_EQ(h.Num(0), 1) << switches;
    for (const WaitCursor& c : h.engine().waits.cursors) {
      EXPECT_EQ(c.image.Width(), 2) << switches;
      EXPECT_EQ(c.image.Height(), 2) << switches;
    }
    EXPECT_EQ(h.EventCount("warning"), 0) << switches;
  }
}

// A script's own picture missing from the archive is still the load failure under `noloaderror`:
// only the optional loads at start stand in.
TEST(ArchiveCursors, ScriptPicturesMissingFromTheArchiveStillFail) {
  for (const char* name : {"ch.bmp", "ch.jpg"}) {
    EngineHarness h({.auto_answer = true});
    h.RawFile("arc.kva", ArchiveWith("bg.bmp", Bmp24(4, 4, [](int, int) { return 0x3060C0u; })));
    h.Script(std::string("*define\nkva\nnoloaderror\ngame\n*start\nlsp 1,\"") + name + "\",0,0\nend\n");
    const RunResult r = h.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << name;
    EXPECT_EQ(Utf8(r.message), u8"ロード失敗!") << name;
  }
}

}  // namespace
}  // namespace kv::testing
