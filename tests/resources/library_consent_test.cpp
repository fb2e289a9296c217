// A game folder's native library loads only with the player's consent: asked once a run per
// file, "always" kept per game and file hash, a changed file asked about again, the engine's
// own library folders trusted, and headless runs refused unless allowed.
#include "resources/library_consent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/sha256.h"
#include "host/engine.h"
#include "platform/headless/headless_platform.h"
#include "platform/library_trust.h"
#include "support/engine_fixture.h"
#include "support/file_bytes.h"

namespace kv::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kScript =
    "*define\ngame\n*start\nmov %0,-5\nexec_dll \"example.dll/add 40 2\"\ngetret %0\n"
    "mov %1,-5\nexec_dll \"plugin\\Example.DLL/add 1 1\"\ngetret %1\nend\n";

// The example plug-in in a game folder, run with a player who answers as told and is counted.
class ConsentRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kv_consent_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    library_ = FileBytes(KV_EXAMPLE_PLUGIN);
    ASSERT_FALSE(library_.empty());
  }
  void TearDown() override { fs::remove_all(root_); }

  HeadlessOptions Options() {
    HeadlessOptions o;
    o.library_trust.remembered_file = root_ / "config" / "kestrovan" / "allowed-libraries";
    o.library_answer = [this](std::string_view file, std::string_view sha) {
      ++asked_;
      asked_file_ = std::string(file);
      asked_sha_ = std::string(sha);
      return answer_;
    };
    return o;
  }

  // Runs kScript with `library` as example.so of an in-memory game folder.
  void Run(HeadlessOptions options, const std::string& library) {
    platform_ = std::make_unique<HeadlessPlatform>(std::move(options));
    MemoryFileSystem folder;
    folder.Put("0.txt", kScript);
    folder.Put("example.so", library);
    Engine engine(*platform_, folder);
    result_ = RunEngine(engine);
    sums_[0] = engine.vars.num[0];
    sums_[1] = engine.vars.num[1];
  }

  std::vector<std::string> PluginEvents() const {
    std::vector<std::string> out;
    for (const ObservedEvent& ev : platform_->events()) {
      if (ev.name == "plugin") out.push_back(EventToJson(ev, 0, TextEncoding::kShiftJis));
    }
    return out;
  }
  int Warnings(std::string_view about) const {
    int n = 0;
    for (const ObservedEvent& ev : platform_->events()) {
      if (ev.name == "warning" && std::get<std::string>(ev.fields[0].value).find(about) != std::string::npos) ++n;
    }
    return n;
  }

  fs::path root_;
  std::string library_;
  LibraryConsent answer_ = LibraryConsent::kRefuse;
  int asked_ = 0;
  std::string asked_file_, asked_sha_;
  std::unique_ptr<HeadlessPlatform> platform_;
  RunResult result_;
  int32_t sums_[2] = {0, 0};
};

const std::string kAllowedEvent = R"({"event":"plugin","t":0,"file":"example.so","allowed":true})";
const std::string kRefusedEvent = R"({"event":"plugin","t":0,"file":"example.so","allowed":false})";

TEST_F(ConsentRun, HeadlessLoadsOnlyWithTheFlag) {
  for (bool allow : {false, true}) {
    HeadlessOptions o;
    o.allow_plugins = allow;
    Run(o, library_);
    // A refused library is a missing one: one warning naming the file, then exec_dll's error.
    ASSERT_EQ(result_.outcome, allow ? EngineOutcome::kEnded : EngineOutcome::kScriptError) << Utf8(result_.message);
    EXPECT_EQ(sums_[0], allow ? 42 : -5) << allow;
    EXPECT_EQ(sums_[1], allow ? 2 : 0) << allow;  // the error ends the script before it
    // One decision for the file, though two script names reach it.
    EXPECT_EQ(PluginEvents(), std::vector<std::string>{allow ? kAllowedEvent : kRefusedEvent}) << allow;
    EXPECT_EQ(Warnings("example.so"), allow ? 0 : 1) << allow;
  }
}

TEST_F(ConsentRun, RefusalAndAllowOnceLastOneRun) {
  for (LibraryConsent answer : {LibraryConsent::kRefuse, LibraryConsent::kAllowOnce}) {
    answer_ = answer;
    asked_ = 0;
    for (int run = 0; run < 2; ++run) {
      Run(Options(), library_);
      EXPECT_EQ(asked_, run + 1) << "asked once a run (two script names), again in the next";
      EXPECT_EQ(sums_[0], answer == LibraryConsent::kAllowOnce ? 42 : -5);
    }
    EXPECT_EQ(asked_file_, "example.so");
    EXPECT_EQ(asked_sha_, Sha256Hex(library_));
    EXPECT_FALSE(fs::exists(Options().library_trust.remembered_file)) << "nothing kept";
  }
}

TEST_F(ConsentRun, AlwaysIsKeptUntilTheFileChanges) {
  answer_ = LibraryConsent::kAllowAlways;
  Run(Options(), library_);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(sums_[0], 42);

  answer_ = LibraryConsent::kRefuse;  // the question must not come again
  Run(Options(), library_);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(sums_[0], 42);
  EXPECT_EQ(PluginEvents(), std::vector<std::string>{kAllowedEvent});

  // The same name with other bytes (a trailing byte still loads) is another file.
  Run(Options(), library_ + std::string(1, '\0'));
  EXPECT_EQ(asked_, 2);
  EXPECT_EQ(sums_[0], -5);
  EXPECT_EQ(PluginEvents(), std::vector<std::string>{kRefusedEvent});
}

TEST_F(ConsentRun, EngineLibraryFolderIsTrusted) {
  // A game folder on disk that is one of the engine's library folders, and one that is not.
  for (bool trusted : {true, false}) {
    const fs::path game = root_ / (trusted ? "lib" : "game");
    fs::create_directories(game);
    std::ofstream(game / "0.txt") << kScript;
    std::ofstream(game / "example.so", std::ios::binary) << library_;
    HeadlessOptions o = Options();
    if (trusted) o.library_trust.trusted_folders = {root_ / "elsewhere", root_ / "config" / ".." / "lib"};
    asked_ = 0;
    platform_ = std::make_unique<HeadlessPlatform>(o);
    DiskFileSystem folder(game);
    Engine engine(*platform_, folder);
    EXPECT_EQ(RunEngine(engine).outcome, trusted ? EngineOutcome::kEnded : EngineOutcome::kScriptError);
    EXPECT_EQ(asked_, trusted ? 0 : 1);
    EXPECT_EQ(engine.vars.num[0], trusted ? 42 : -5);
    EXPECT_EQ(PluginEvents().size(), trusted ? 0u : 1u);
  }
}

TEST_F(ConsentRun, BuiltInEffectsAskNothing) {
  platform_ = std::make_unique<HeadlessPlatform>(Options());
  MemoryFileSystem folder;
  folder.Put("0.txt", "*define\ngame\n*start\nbg white,99,300,\"breakup.dll/8\"\nend\n");
  folder.Put("breakup.so", library_);  // a game that ships one too
  Engine engine(*platform_, folder);
  ASSERT_EQ(RunEngine(engine).outcome, EngineOutcome::kEnded);
  EXPECT_EQ(asked_, 0);
  EXPECT_TRUE(PluginEvents().empty());
  bool played = false;
  for (const ObservedEvent& ev : platform_->events()) {
    if (ev.name != "effect") continue;
    for (const EventField& f : ev.fields) {
      if (f.key == "played_ms") played = std::get<int64_t>(f.value) == 300;
    }
  }
  EXPECT_TRUE(played);
}

}  // namespace
}  // namespace kv::testing
