// How the archive tool stores each file: the choice of coding per entry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/kva_format.h"

namespace kv {

struct PackOptions {
  // Extensions (lower case, without the dot) always stored as they are. The engine reads
  // "jpg" entries, and entries for image plug-ins, straight from the archive without
  // decoding, so those must not be compressed.
  std::vector<std::string> stored_extensions = {"jpg"};
};

// The entry for a file named `name` (Shift_JIS, "\"-separated) with contents `data`:
// - an extension in `stored_extensions`: stored;
// - "bmp": SPB when the file is an uncompressed bottom-up 24-bit picture and SPB is smaller,
//   else LZSS, even when that is larger (the engine refuses stored BMP entries);
// - anything else: LZSS when that is smaller, else stored.
KvaEntryToWrite PackFile(std::string name, std::span<const uint8_t> data, const PackOptions& options = {});

// The extension after the last "." of a name's last component, lower-cased; "" without one.
std::string LowerExtension(std::string_view name);

}  // namespace kv
