// Pictures that come from the resource archives: SPB and LZSS-packed BMP entries decoded
// straight from the archive, JPEG entries from memory.
#pragma once

#include <string_view>

#include "graphics/image_codecs.h"
#include "resources/resource_lookup.h"

namespace kv {

struct Engine;

// Decodes an SPB picture (a loose ".spb" file's bytes) to 24 bits; false for a stream the
// decoder refuses or a size beyond the picture limits.
bool DecodeSpbPicture(std::string_view data, DecodedPicture& out);

// An archived "bmp" entry: SPB (code 1) or LZSS-packed BMP (any other non-zero code). Code 0
// (a stored BMP) is not accepted: the script error "BMPが圧縮されていません".
bool DecodeArchivedBmp(Engine& e, const ArchiveHit& hit, DecodedPicture& out);

// An archived JPEG entry, decoded from memory. While the stream decoder is trusted the entry's
// unpacked length is read; once a decode from it fails, that entry and every later one are read
// with their stored length instead (what a file copy of the entry would hold).
bool DecodeArchivedJpeg(Engine& e, const ArchiveHit& hit, DecodedPicture& out);

}  // namespace kv
