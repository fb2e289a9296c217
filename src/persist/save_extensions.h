// The extension block of a save file: the state of the later dialect's commands, which the
// older save layout has no place for. It follows the resume section (before a `savegame2`
// trailer), so a reader that knows only the older layout never reaches it, and it is written
// only by games that use the later dialect: other games' saves stay byte for byte as before.
//
// Layout (integers and strings as everywhere in the file, see byte_io.h):
//   "KVXB" as an integer, the block version, the entry count,
//   per entry: a four-letter tag as an integer, the payload's length in bytes, the payload,
//   "KEND" as an integer.
// A reader skips entries whose tag it does not know, so later versions can add entries
// (tags in use: "ESPR" extended sprites, "NAME" speaker name).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct Engine;

constexpr int32_t kExtensionBlockVersion = 1;

// A tag as the integer the file stores ("ESPR" -> its four bytes in file order).
constexpr int32_t ExtensionTag(const char (&t)[5]) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(t[0])) |
                              static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24);
}

struct ExtensionEntry {
  int32_t tag = 0;
  std::string payload;
};

// Encodes entries as a block; DecodeExtensionBlock reads one back (false: no block there, or
// a damaged one). Bytes after the block's end marker are not part of it.
std::string EncodeExtensionBlock(const std::vector<ExtensionEntry>& entries);
bool DecodeExtensionBlock(std::string_view bytes, std::vector<ExtensionEntry>& entries);

// The block for the engine's current state; empty when the game has not used the later dialect.
std::string WriteExtensionBlock(const Engine& e);
// Puts a loaded file's block back into the engine (after the older layout has been loaded):
// extended sprites are loaded again and the speaker name set. A file without a block leaves
// no extended sprite and no name.
void RestoreExtensionBlock(Engine& e, std::string_view block);

}  // namespace kv
