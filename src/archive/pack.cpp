// Choosing each entry's coding.
#include "archive/pack.h"

#include <algorithm>

#include "archive/bmp24.h"
#include "archive/lzss.h"
#include "archive/spb.h"

namespace kv {

// Takes the part after the last slash or backslash, then the text after its last dot, so
// "a.d\\file" gives "" because "file" has no dot. Only the ASCII letters A-Z are lowered; every
// other byte is kept as it is.
std::string LowerExtension(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(base.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return ext;
}

KvaEntryToWrite PackFile(std::string name, std::span<const uint8_t> data, const PackOptions& options) {
  KvaEntryToWrite entry;
  entry.name = std::move(name);
  entry.unpacked_length = static_cast<uint32_t>(data.size());
  const std::string ext = LowerExtension(entry.name);
  const auto& stored = options.stored_extensions;
  if (std::find(stored.begin(), stored.end(), ext) != stored.end()) {
    entry.compression = Compression::kStored;
    entry.data.assign(data.begin(), data.end());
    return entry;
  }
  // LZSS is encoded once here and reused by both the BMP branch and the general rule below.
  const bool can_lzss = data.size() <= kLzssMaxEncodable;
  std::vector<uint8_t> lzss = can_lzss ? LzssEncode(data) : std::vector<uint8_t>();
  if (ext == "bmp") {
    if (auto bmp = ParseBmp24(data)) {
      std::vector<uint8_t> spb = SpbEncode(bmp->bits, bmp->stride, bmp->width, bmp->height);
      // Ties go to LZSS; when LZSS is unavailable, SPB is taken whatever its size.
      if (!can_lzss || spb.size() < lzss.size()) {
        entry.compression = Compression::kSpb;
        entry.data = std::move(spb);
        return entry;
      }
    }
    // A BMP that fails to parse and is too large for LZSS falls through to the general rule below
    // and is stored.
    if (can_lzss) {
      entry.compression = Compression::kLzss;
      entry.data = std::move(lzss);
      return entry;
    }
  }
  // The comparison is strict, so an LZSS stream exactly as long as the file leaves the file
  // stored.
  if (can_lzss && lzss.size() < data.size()) {
    entry.compression = Compression::kLzss;
    entry.data = std::move(lzss);
  } else {
    entry.compression = Compression::kStored;
    entry.data.assign(data.begin(), data.end());
  }
  return entry;
}

}  // namespace kv
