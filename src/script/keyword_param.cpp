// Table keywords written bare or quoted.
#include "script/keyword_param.h"

#include "common/sjis.h"
#include "host/engine.h"
#include "script/reader.h"

namespace kv {

namespace {

bool IsWordByte(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// A quote or "$" goes straight to the string reader. Otherwise a word is read in lower case; if it
// is a string alias, the position rewinds to the word's start so ReadString reads the alias, and
// any "+" joins after it. Blanks after the word are skipped only on the bare-word path.
std::string ReadTableKeyword(Engine& e) {
  const uint8_t first = SkipBlanks(e);
  if (first == '"' || first == '$') return SjisAsciiLower(ReadString(e));
  const int start = e.script.pos;
  std::string word;
  while (IsWordByte(e.script.Cur())) {
    const uint8_t c = e.script.Cur();
    word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    ++e.script.pos;
  }
  if (e.vars.str_alias_index.count(word) != 0) {
    e.script.pos = start;
    return SjisAsciiLower(ReadString(e));
  }
  SkipBlanks(e);
  return word;
}

}  // namespace kv
