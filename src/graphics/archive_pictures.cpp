#include "graphics/archive_pictures.h"

#include <cstring>

#include "common/messages.h"
#include "host/engine.h"
#include "script/script_error.h"

namespace kv {

namespace {

// The archive decoders' 24-bit layout is the picture's own: rows bottom-up, 4-byte padding.
bool InstallDib24(Dib24Picture&& picture, DecodedPicture& out) {
  out = DecodedPicture{};
  if (!PictureSizeAllowed(picture.width, picture.height)) return false;
  DibBitmap& b = out.bitmap;
  b.width = picture.width;
  b.height = picture.height;
  b.bit_count = 24;
  b.stride = picture.stride;
  b.image_size = picture.stride * picture.height;
  b.bits = std::move(picture.pixels);
  b.present = b.bits.size() == static_cast<size_t>(b.image_size);
  if (!b.present) out = DecodedPicture{};
  return out.bitmap.present;
}

std::string_view AsChars(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool DecodeSpbPicture(std::string_view data, DecodedPicture& out) {
  std::optional<Dib24Picture> picture = SpbDecode({reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  if (!picture) {
    out = DecodedPicture{};
    return false;
  }
  return InstallDib24(std::move(*picture), out);
}

bool DecodeArchivedBmp(Engine& e, const ArchiveHit& hit, DecodedPicture& out) {
  out = DecodedPicture{};
  if (hit.compression == 0) ScriptError(e, msg::kTitleError, msg::kMsgBmpNotCompressed);
  if (hit.compression == 1) {
    std::optional<Dib24Picture> picture = DecodeArchivedSpb(hit);
    return picture && InstallDib24(std::move(*picture), out);
  }
  // Room for the unpacked length and a little more, as the packed BMP may run over by a few
  // bytes; the BMP reader sees only what was actually decoded.
  std::vector<uint8_t> bmp = DecodeArchivedLzss(e, hit, uint64_t{hit.unpacked_length} + 20);
  return DecodeBmp(AsChars(bmp), out);
}

bool DecodeArchivedJpeg(Engine& e, const ArchiveHit& hit, DecodedPicture& out) {
  if (e.pictures.jpeg_stream_decode) {
    if (DecodeJpeg(AsChars(ArchivedBytes(hit, hit.unpacked_length)), out)) return true;
    e.pictures.jpeg_stream_decode = false;
  }
  return DecodeJpeg(AsChars(ArchivedBytes(hit, hit.stored_length)), out);
}

}  // namespace kv
