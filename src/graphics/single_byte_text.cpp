// Which strings are laid out as single-byte text.
#include "graphics/single_byte_text.h"

#include "common/sjis.h"
#include "host/engine.h"

namespace kv {

bool HasBackQuote(std::string_view text) {
  for (size_t k = 0; k < text.size(); k += IsSjisLeadByte(text[k]) ? 2 : 1) {
    if (text[k] == '`') return true;
  }
  return false;
}

bool DrawsAsSingleByteText(const Engine& e, std::string_view text) {
  return e.text.single_byte_strings || e.compat.single_byte_text || HasBackQuote(text);
}

}  // namespace kv
