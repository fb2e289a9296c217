// Feeds bytes to the picture decoders (the first byte picks BMP, JPEG or PNG) and draws what
// decodes. Every outcome is fine except a crash, a hang, an oversized allocation or a sanitizer
// report; a decoded picture must be consistent with its own size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "graphics/image_codecs.h"
#include "graphics/pixel_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  kv::DecodedPicture out;
  bool ok = false;
  switch (data[0] % 3) {
    case 0: ok = kv::DecodeBmp(bytes, out); break;
    case 1: ok = kv::DecodeJpeg(bytes, out); break;
    default: ok = kv::DecodePng(bytes, out); break;
  }
  if (!ok) {
    if (out.bitmap.present) std::abort();
    return 0;
  }
  const kv::DibBitmap& b = out.bitmap;
  if (!b.present || b.bits.size() != static_cast<size_t>(b.stride) * static_cast<size_t>(b.height)) std::abort();
  kv::SpriteImage picture;
  picture.bitmap = out.bitmap;
  picture.trans_mode = data[0] / 3 % 5;
  picture.cell_count = 1 + data[0] / 15 % 4;
  kv::SpriteImage screen;
  kv::CreateImage(screen, 64, 48, 24);
  kv::DrawSprite(picture, screen, nullptr, -3, -2);
  kv::DrawRotated(picture, screen, 30, 20, 70, 130, 33);
  return 0;
}
