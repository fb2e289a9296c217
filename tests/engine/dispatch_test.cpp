// The command vocabulary and its registry.
#include "script/dispatch.h"

#include <gtest/gtest.h>

#include <set>

#include "support/engine_fixture.h"

namespace kv {
namespace {

// The list itself must hold 414 entries with no duplicates, since the set has the same size as the
// list. Every name must also be found in the registry and use only a-z, 0-9 and underscore.
TEST(Vocabulary, HoldsTheLanguage414UniqueLowerCaseNames) {
  auto names = BuiltinVocabulary();
  std::set<std::string_view> unique(names.begin(), names.end());
  EXPECT_EQ(names.size(), 414u);
  EXPECT_EQ(unique.size(), names.size());
  for (std::string_view n : names) {
    EXPECT_EQ(CommandRegistry::Get().Find(n) != nullptr, true) << n;
    for (char c : n) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << n;
  }
  for (const char* n : {"goto", "end", "game", "definereset", "bg", "mp3fadeout", "sp_rgb_gradation"}) {
    EXPECT_EQ(unique.count(n), 1u) << n;
  }
}

// strays lists names the family tables register outside the vocabulary; the streamed front() is
// evaluated only when the check fails, that is when strays is not empty.
TEST(Vocabulary, EveryImplementedCommandIsAKnownName) {
  EXPECT_TRUE(CommandRegistry::Get().strays().empty())
      << "a family table registers an unknown name: " << CommandRegistry::Get().strays().front();
}

// Find needs the exact name: a prefix ("got"), a longer name ("gotox") and the empty name all give
// nullptr.
TEST(Registry, UnknownNamesAreNotFound) {
  for (const char* n : {"", "gotox", "got", "v", "xyz"}) EXPECT_EQ(CommandRegistry::Get().Find(n), nullptr) << n;
}

}  // namespace
}  // namespace kv
