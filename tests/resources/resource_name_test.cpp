// Resource names: the last part of a path, with double-byte characters kept whole.
#include "resources/resource_name.h"

#include <gtest/gtest.h>

namespace kv::testing {
namespace {

TEST(LastComponent, CutsAfterTheLastSeparatorButNeverInsideADoubleByteCharacter) {
  struct Case {
    std::string_view name;
    std::string_view last;
  };
  // "\x83\x5C" is a katakana whose second byte is the backslash's code; "\x95\x5C" likewise.
  const Case cases[] = {
      {"a.bmp", "a.bmp"},
      {"dir\\a.bmp", "a.bmp"},
      {"dir/sub\\a.bmp", "a.bmp"},
      {"dir\\", ""},
      {"\x83\x5C.txt", "\x83\x5C.txt"},
      {"dir\\\x83\x5C.txt", "\x83\x5C.txt"},
      {"\x95\x5C\\\x83\x5C\x83\x5C.wav", "\x83\x5C\x83\x5C.wav"},
      {"dir\\\x83", "\x83"},  // a lead byte that ends the name is a byte of its own
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LastComponent(c.name), c.last) << c.name;
}

}  // namespace
}  // namespace kv::testing
