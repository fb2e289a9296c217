// Loading the script from numbered text files or a scrambled script file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

struct Engine;

// Keys of the scrambled script files: every byte is stored exclusive-or'ed with the key.
// "kvscript.dat" uses 0x84, as existing games do; "kvscript.zat" uses 0xA5.
constexpr uint8_t kScrambleKeyDat = 0x84;
constexpr uint8_t kScrambleKeyZat = 0xA5;

// Fills the script state from the game folder and applies the header (screen size, the first
// global variable). Missing files are skipped; nothing here reports an error.
void LoadScript(Engine& e);

// Replaces the script text (the script position 0) and forgets what the executor cached about the old one.
void SetScriptText(Engine& e, std::string text);

// Scrambles or unscrambles (the same operation) script bytes with a key.
void ScrambleBytes(std::string& data, uint8_t key);

// A C-library style decimal conversion (blanks, sign, digits), saturating instead of overflowing.
int32_t ParseDecimalPrefix(std::string_view text);

}  // namespace kv
