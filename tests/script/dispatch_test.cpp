// The command vocabulary and its registry.
#include "script/dispatch.h"

#include <gtest/gtest.h>

#include <set>

#include "support/engine_fixture.h"
#include "support/language_vocabulary.h"

namespace kv {
namespace {

// The expected set joins the language list with the later dialect names. The two loops then check
// both directions, so a name without a handler and a handler for an unlisted name each fail. Every
// registered name must be found by Find and may use only lower-case letters, digits and
// underscore.
TEST(Vocabulary, TheTablesRegisterExactlyTheLanguage414NamesAndTheLaterDialects) {
  std::set<std::string_view> expected(std::begin(testing::kLanguageVocabulary), std::end(testing::kLanguageVocabulary));
  // The count is taken on the set, so a name repeated in the list would bring the size below 414
  // and stop the test here, before any comparison with the registry.
  ASSERT_EQ(expected.size(), 414u);
  expected.insert(std::begin(testing::kLaterDialectVocabulary), std::end(testing::kLaterDialectVocabulary));
  const auto& names = CommandRegistry::Get().names();
  std::set<std::string_view> registered(names.begin(), names.end());
  for (std::string_view n : expected) EXPECT_EQ(registered.count(n), 1u) << "no handler for " << n;
  for (std::string_view n : registered) EXPECT_EQ(expected.count(n), 1u) << "a table registers an unknown name: " << n;
  // The streamed front() is only evaluated when the expectation fails, that is when duplicates()
  // is non-empty.
  EXPECT_TRUE(CommandRegistry::Get().duplicates().empty()) << CommandRegistry::Get().duplicates().front();
  for (std::string_view n : names) {
    EXPECT_NE(CommandRegistry::Get().Find(n), nullptr) << n;
    for (char c : n) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << n;
  }
}

void FirstHandler(Engine&) {}
void SecondHandler(Engine&) {}

TEST(Registry, ANameRegisteredTwiceIsReportedAndTheEngineDoesNotStart) {
  // "alpha" appears in both families. The registry keeps the first entry, FirstHandler, and
  // records the repeat once; it does not replace the first entry with the second.
  static const CommandEntry kFamilyA[] = {{"alpha", FirstHandler}, {"beta", FirstHandler}};
  static const CommandEntry kFamilyB[] = {{"gamma", SecondHandler}, {"alpha", SecondHandler}};
  const std::span<const CommandEntry> families[] = {kFamilyA, kFamilyB};
  const CommandRegistry registry(families);
  ASSERT_EQ(registry.duplicates().size(), 1u);
  EXPECT_EQ(registry.duplicates().front(), "alpha");
  // Three distinct names are registered (alpha, beta and gamma), because the repeated alpha is not
  // counted twice.
  EXPECT_EQ(registry.names().size(), 3u);
  EXPECT_EQ(registry.Find("alpha"), &FirstHandler);

  // The engine is given this registry instead of the default one, so the duplicate stops startup
  // and the refusal message names it.
  testing::EngineHarness h;
  h.Script("*define\ngame\n*start\nend\n").Commands(&registry);
  const RunResult r = h.Run();
  EXPECT_EQ(r.outcome, EngineOutcome::kStartupRefused);
  EXPECT_NE(r.message.find("alpha"), std::string::npos);
}

TEST(Registry, UnknownNamesAreNotFound) {
  // Lookup is by exact name. The empty name, a word with letters added and a word with letters
  // missing all give null. The bare "v" is not registered, even though the executor accepts
  // v-prefixed voice shorthands.
  for (const char* n : {"", "gotox", "got", "v", "xyz"}) EXPECT_EQ(CommandRegistry::Get().Find(n), nullptr) << n;
}

}  // namespace
}  // namespace kv
