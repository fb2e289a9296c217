// Compatibility profiles: what each key sets, precedence between the three places, and the
// errors a bad profile stops the start with.
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kv {
namespace {

namespace fs = std::filesystem;

// The built-in command names used by every test here. An alias may point to "kva" or "kvadir". An
// alias named "bg" is refused because that name is built-in already. A target such as "nosuch",
// which is neither built-in nor another alias, is refused too.
bool BuiltIn(std::string_view name) { return name == "kva" || name == "kvadir" || name == "mov" || name == "bg"; }

// Passes the profiles to ApplyProfiles with BuiltIn. The vector order is the precedence order, so
// the first entry ranks highest. It returns false and fills error when any profile is bad.
bool Apply(std::vector<ProfileText> profiles, CompatSettings& settings, std::string& error) {
  return ApplyProfiles(profiles, BuiltIn, settings, error);
}

TEST(Profiles, EveryKeySetsItsSetting) {
  const char* text = R"(
[names]
commands = { "xyzdir" = "kvadir", "XYZ" = "kva", "xyz2" = "xyz" }
scripts = [ { file = "game.dat", form = "scrambled" }, { file = "game.txt", form = "plain" } ]
archive_extensions = ["XYZ", ".pak"]
libraries = { "Foo.DLL" = "kvanunarc.dll" }

[text]
encoding = "gbk"
single_byte_text = true

[play]
lenient = true
save_folder = "my game"
)";
  CompatSettings s;
  std::string error;
  ASSERT_TRUE(Apply({{"p.toml", text}}, s, error)) << error;
  // Alias names are lowercased ("XYZ" becomes "xyz"), while targets keep their case. "xyz2" =
  // "xyz" is accepted even though "xyz" is itself an alias, so a chain is allowed as long as it
  // ends at a built-in.
  EXPECT_EQ(s.command_aliases,
            (std::map<std::string, std::string, std::less<>>{{"xyzdir", "kvadir"}, {"xyz", "kva"}, {"xyz2", "xyz"}}));
  ASSERT_EQ(s.script_files.size(), 2u);
  EXPECT_EQ(s.script_files[0].file, "game.dat");
  EXPECT_EQ(s.script_files[0].form, ScriptFileForm::kScrambled);
  EXPECT_EQ(s.script_files[1].file, "game.txt");
  EXPECT_EQ(s.script_files[1].form, ScriptFileForm::kPlain);
  // Extensions are lowercased and a leading dot is dropped: "XYZ" becomes "xyz" and ".pak" becomes
  // "pak". Order is kept.
  EXPECT_EQ(s.archive_extensions, (std::vector<std::string>{"xyz", "pak"}));
  // Library alias names are lowercased too, so "Foo.DLL" is stored as "foo.dll".
  EXPECT_EQ(s.library_aliases.at("foo.dll"), "kvanunarc.dll");
  EXPECT_EQ(s.encoding, TextEncoding::kGbk);
  EXPECT_TRUE(s.single_byte_text);
  EXPECT_TRUE(s.lenient);
  EXPECT_EQ(s.save_folder, "my game");
}

// Profiles merge key by key, not file by file. Each setting takes its value from the first profile
// that sets it, and later profiles only fill in keys left unset.
TEST(Profiles, TheFirstProfileWinsForEachKeyItSets) {
  CompatSettings s;
  std::string error;
  ASSERT_TRUE(
      Apply({{"cli.toml", "[text]\nencoding = \"gbk\"\n[names]\narchive_extensions = [\"aaa\"]\n"},
             {"game.toml",
              "[text]\nencoding = \"shift_jis\"\nsingle_byte_text = true\n"
              "[names]\narchive_extensions = [\"bbb\", \"ccc\"]\n"},
             {"user.toml", "[play]\nlenient = true\nsave_folder = \"mine\"\n[text]\nsingle_byte_text = false\n"}},
            s, error))
      << error;
  EXPECT_EQ(s.encoding, TextEncoding::kGbk);                         // from the first
  EXPECT_EQ(s.archive_extensions, std::vector<std::string>{"aaa"});  // a list is one key
  // user.toml's false does not clear game.toml's true, so an explicit false in a later profile is
  // still a lower-ranked value.
  EXPECT_TRUE(s.single_byte_text);                                   // from the second
  EXPECT_TRUE(s.lenient);                                            // only the third sets it
  EXPECT_EQ(s.save_folder, "mine");
}

// A profile holding only a comment changes nothing: Shift_JIS text, not lenient, no aliases and an
// empty save folder.
TEST(Profiles, NoProfileKeepsTheDefaults) {
  CompatSettings s;
  std::string error;
  ASSERT_TRUE(Apply({{"empty.toml", "# nothing\n"}}, s, error)) << error;
  EXPECT_EQ(s.encoding, TextEncoding::kShiftJis);
  EXPECT_FALSE(s.lenient);
  EXPECT_TRUE(s.command_aliases.empty());
  EXPECT_TRUE(s.save_folder.empty());
}

TEST(Profiles, BadProfilesStopWithFileLineAndWhatWasExpected) {
  // expected must be a prefix of the error ("file:line: "), while mentions may appear anywhere in
  // it.
  struct Case {
    const char* what;
    const char* text;
    const char* expected;  // the start of the error
    const char* mentions;
  };
  const Case cases[] = {
      {"syntax", "[text]\nencoding = \"gbk\n", "bad.toml:2: ", "not a valid TOML file"},
      // The TOML reader must never see a table header without a name (its own checks assume none).
      {"nameless table", "[play]\nlenient = true\n[\n", "bad.toml:3: ", "a table header needs a name"},
      {"nameless array table", "  [[ ]]\n", "bad.toml:1: ", "a table header needs a name"},
      {"unknown section", "[text]\nencoding = \"gbk\"\n[sound]\nvolume = 3\n",
       "bad.toml:3: ", "unknown section \"sound\""},
      {"unknown key", "[play]\nlenient = true\nfast = true\n", "bad.toml:3: ", "unknown key \"fast\""},
      {"wrong type", "[play]\n\nlenient = \"yes\"\n",
       "bad.toml:3: ", "play.lenient: expected true or false, found a string"},
      {"wrong encoding", "[text]\nencoding = \"utf-8\"\n", "bad.toml:2: ", "expected \"shift_jis\" or \"gbk\""},
      {"table expected", "names = 3\n", "bad.toml:1: ", "[names]: expected a table, found an integer"},
      {"script form", "[names]\nscripts = [ { file = \"a.dat\", form = \"xor\" } ]\n",
       "bad.toml:2: ", "\"scrambled\" or \"plain\""},
      {"script without form", "[names]\nscripts = [ { file = \"a.dat\" } ]\n",
       "bad.toml:2: ", "needs both file and form"},
      {"save folder path", "[play]\nsave_folder = \"../up\"\n", "bad.toml:2: ", "one folder name"},
      {"alias to no built-in", "[names.commands]\nfoo = \"kva\"\nbar = \"nosuch\"\n",
       "bad.toml:3: ", "expected the name of a built-in command, found \"nosuch\""},
      {"alias cycle", "[names]\ncommands = { \"aa\" = \"bb\", \"bb\" = \"aa\" }\n",
       "bad.toml:2: ", "go round in a circle"},
      {"alias of a built-in", "[names]\ncommands = { \"bg\" = \"kva\" }\n",
       "bad.toml:2: ", "is a built-in command already"},
  };
  for (const Case& c : cases) {
    CompatSettings s;
    std::string error;
    // A valid profile comes first, so each error must name the second file, bad.toml. One bad
    // profile makes the whole call fail.
    EXPECT_FALSE(Apply({{"ok.toml", "[play]\nlenient = true\n"}, {"bad.toml", c.text}}, s, error)) << c.what;
    // rfind with position 0 can only match at the start, so this checks that the error begins with
    // the file and line.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
  }
}

class ProfileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes that run at once from sharing the
    // same temporary root.
    root_ = fs::temp_directory_path() / ("kv_profiles_" + std::to_string(::getpid()));
    // Clears anything already at that path, so each test starts from empty game and config
    // folders.
    fs::remove_all(root_);
    fs::create_directories(root_ / "game");
    fs::create_directories(root_ / "config" / "kestrovan");
  }
  void TearDown() override { fs::remove_all(root_); }
  // Binary mode writes the text byte for byte. The unnamed stream flushes and closes at the end of
  // the statement, so the file is complete before LoadProfiles reads it.
  void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  fs::path root_;
};

TEST_F(ProfileFiles, CommandLineThenGameFolderThenThePlayersOwn) {
  Write(root_ / "cli.toml", "[text]\nencoding = \"gbk\"\n");
  Write(root_ / "game" / "KESTROVAN.toml", "[text]\nencoding = \"shift_jis\"\n[play]\nlenient = true\n");
  Write(root_ / "config" / "kestrovan" / "profile.toml", "[play]\nlenient = false\nsave_folder = \"saves\"\n");
  CompatSettings s;
  std::string error;
  // The three places, in precedence order, are an explicit profile file, the game folder (read as
  // KESTROVAN.toml) and the player's config folder (read as kestrovan/profile.toml).
  ASSERT_TRUE(LoadProfiles({(root_ / "cli.toml").string(), (root_ / "game").string(), (root_ / "config").string()},
                           BuiltIn, s, error))
      << error;
  // The encoding comes from cli.toml ("gbk" beats the game's "shift_jis"). lenient comes from the
  // game folder and beats the player's false. save_folder is set only in the player's file.
  EXPECT_EQ(s.encoding, TextEncoding::kGbk);
  EXPECT_TRUE(s.lenient);
  EXPECT_EQ(s.save_folder, "saves");
  // profile_files lists the files actually read, in precedence order.
  EXPECT_EQ(s.profile_files,
            (std::vector<std::string>{(root_ / "cli.toml").string(), (root_ / "game" / "KESTROVAN.toml").string(),
                                      (root_ / "config" / "kestrovan" / "profile.toml").string()}));
}

TEST_F(ProfileFiles, AMissingCommandLineProfileIsAnErrorAndMissingOthersAreSkipped) {
  CompatSettings s;
  std::string error;
  // An empty string means that place was not given. Folders that exist but hold no profile are
  // skipped, which is not an error, and nothing is recorded.
  EXPECT_TRUE(LoadProfiles({"", (root_ / "game").string(), (root_ / "config").string()}, BuiltIn, s, error));
  EXPECT_TRUE(s.profile_files.empty());
  // A command-line profile that was named but cannot be read fails the load. The error holds the
  // path followed by "cannot read the profile".
  EXPECT_FALSE(LoadProfiles({(root_ / "none.toml").string(), "", ""}, BuiltIn, s, error));
  EXPECT_NE(error.find("none.toml: cannot read the profile"), std::string::npos) << error;
}

TEST_F(ProfileFiles, ThePlayersFolderComesFromXdgConfigHomeElseHome) {
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = old_xdg != nullptr ? old_xdg : "";
  setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  EXPECT_EQ(UserConfigDir(), (root_ / "config").string());
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // The HOME fallback is checked only when HOME is set and not empty.
  if (home != nullptr && *home != 0) {
    EXPECT_EQ(UserConfigDir(), (fs::path(home) / ".config").string());
  }
  // The old value is put back only if there was one. Otherwise the variable stays unset, as it was
  // before the test.
  if (old_xdg != nullptr) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace kv
