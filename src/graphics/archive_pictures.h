// Where pictures from the resource archives join the loader. The archive reader fills these in;
// until then no archive is searched and SPB pictures cannot be decoded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/image_codecs.h"

namespace kv {

struct Engine;

struct ArchivedPicture {
  bool archive_mode = false;  // archives are searched at all (`kva`, `kv2`, `kv3`)
  bool found = false;
  int32_t compression = 0;  // the entry's code: 0 stored, 1 SPB, 2 (any other) LZSS
  std::string bytes;        // the entry's data; for LZSS entries already expanded
};

// Looks a picture name up in the archives.
ArchivedPicture LookupArchivedPicture(Engine& e, std::string_view name);

// Decodes an SPB picture (a loose ".spb" file or an SPB archive entry) to 24 bits.
bool DecodeSpbPicture(std::string_view data, DecodedPicture& out);

}  // namespace kv
