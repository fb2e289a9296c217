// LoadImage and its steps.
#include "graphics/image_loader.h"

#include <algorithm>
#include <cstring>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/archive_pictures.h"
#include "graphics/image_codecs.h"
#include "host/engine.h"
#include "resources/decoder_plugins.h"
#include "script/script_error.h"

namespace kv {

namespace {

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

std::string ExtensionOf(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : LowerAscii(name.substr(dot + 1));
}

bool SilentMissing(const Engine& e) { return e.pictures.jpegmode || e.modes.noloaderror; }

// CreateImage that keeps the picture's name (a failed or placeholder load keeps its name).
void MakePicture(SpriteImage& image, int32_t width, int32_t height) {
  std::string name = std::move(image.name);
  CreateImage(image, width, height, 24);
  image.name = std::move(name);
}

// A 24-bit copy of a picture of any depth.
void CopyPixels24(const SpriteImage& src, int sx, int sy, int w, int h, SpriteImage& dst, int dx, int dy) {
  for (int y = 0; y < h; ++y) {
    uint8_t* d = dst.bitmap.Row(dy + y) + static_cast<size_t>(dx) * 3;
    if (src.bitmap.bit_count == 24) {
      std::memcpy(d, src.bitmap.Row(sy + y) + static_cast<size_t>(sx) * 3, static_cast<size_t>(w) * 3);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      uint32_t c = PixelColor(src, sx + x, sy + y);
      d[x * 3] = static_cast<uint8_t>(c);
      d[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
      d[x * 3 + 2] = static_cast<uint8_t>(c >> 16);
    }
  }
}

// A PNG with transparency, loaded without a transparency tag, becomes an alpha picture in the
// engine's own layout: each cell's colour followed by its mask (white where the PNG is clear).
void InstallWithAlphaLayout(SpriteImage& image, DecodedPicture& decoded) {
  const DibBitmap& src = decoded.bitmap;
  const int32_t w = src.width, h = src.height;
  std::string name = std::move(image.name);
  image.trans_mode = trans::kAlpha;
  if (!CreateDib(image.bitmap, w * 2, h, 24)) {
    image.name = std::move(name);
    return;  // too wide for the layout: no bitmap, reported as not loaded
  }
  image.name = std::move(name);
  const int32_t cw = image.CellWidth();
  const int32_t src_cell = w / image.cell_count;
  for (int32_t c = 0; c < image.cell_count; ++c) {
    const int32_t dst_left = image.CellLeft(c);
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src.Row(y) + static_cast<size_t>(c * src_cell) * 3;
      const uint8_t* a = decoded.alpha.data() + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) +
                         static_cast<size_t>(c * src_cell);
      uint8_t* colour = image.bitmap.Row(y) + static_cast<size_t>(dst_left) * 3;
      uint8_t* mask = colour + static_cast<size_t>(cw) * 3;
      std::memcpy(colour, s, static_cast<size_t>(cw) * 3);
      for (int32_t x = 0; x < cw; ++x) std::memset(mask + x * 3, 255 - a[x], 3);
    }
  }
}

void Install(SpriteImage& image, DecodedPicture& decoded, bool alpha_layout) {
  if (!decoded.bitmap.present) return;
  if (alpha_layout && !decoded.alpha.empty()) {
    InstallWithAlphaLayout(image, decoded);
    return;
  }
  image.bitmap = std::move(decoded.bitmap);
}

void DecodeJpegOrFail(Engine& e, std::string_view bytes, SpriteImage& image) {
  DecodedPicture decoded;
  if (!DecodeJpeg(bytes, decoded)) ScriptError(e, msg::kTitleError, msg::kMsgJpegLoad);
  Install(image, decoded, false);
}

// Step 7.5: a file's bytes (nullopt: it could not be read), by the extension of its name.
void LoadFileBytes(Engine& e, SpriteImage& image, const std::string& name, const std::optional<std::string>& bytes,
                   bool alpha_layout) {
  const std::string ext = ExtensionOf(name);
  if (ext == "jpg" || ext == "jpeg") {
    if (!bytes) ScriptError(e, msg::kTitleError, msg::kMsgJpegLoad);
    DecodeJpegOrFail(e, *bytes, image);
    return;
  }
  DecodedPicture decoded;
  if (ext == "bmp") {
    if (bytes) DecodeBmp(*bytes, decoded);
  } else if (ext == "png") {
    if (bytes) DecodePng(*bytes, decoded);
  } else if (ext == "spb") {
    if (bytes) DecodeSpbPicture(*bytes, decoded);
  } else if (auto library = PluginForExtension(e.archive.image_plugins.items(), ext)) {
    if (auto bmp = PictureFileWithPlugin(e, *library, name, bytes)) DecodeBmp(*bmp, decoded);
  } else {
    if (!SilentMissing(e)) ScriptError(e, msg::kTitleLoadError, FormatMessage(msg::kMsgCannotOpenFile, {name}));
    return;
  }
  Install(image, decoded, alpha_layout);
}

// A missing "jpg" or "bmp" archive entry. For a "bmp" the optional switch comes first, so that
// the wait cursors loaded at start stand in as a 2x2 black picture under `noloaderror` too.
void MissingArchiveEntry(Engine& e, SpriteImage& image, const std::string& name, bool bmp) {
  if (bmp && e.pictures.optional_image_load) {
    MakePicture(image, 2, 2);
    return;
  }
  if (SilentMissing(e)) return;
  if (e.pictures.optional_image_load) {
    MakePicture(image, 2, 2);
    return;
  }
  ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgNotInArchive, {name}));
}

// Step 7.3: the KVA archives. Returns true when the picture was dealt with (loaded, made a
// placeholder or reported); false to go on with the archive plug-ins.
bool LoadFromKvaArchives(Engine& e, SpriteImage& image, const std::string& name) {
  if (!e.archive.mode) return false;
  const std::string ext3 = LowerAscii(name.size() >= 3 ? std::string_view(name).substr(name.size() - 3) : name);
  std::optional<ArchiveHit> hit = ArchiveLookup(e, name);
  if (ext3 == "jpg" || ext3 == "bmp") {
    if (!hit) {
      MissingArchiveEntry(e, image, name, ext3 == "bmp");
      return true;
    }
    DecodedPicture decoded;
    if (ext3 == "jpg") {
      if (!DecodeArchivedJpeg(e, *hit, decoded)) ScriptError(e, msg::kTitleError, msg::kMsgJpegLoad);
    } else {
      DecodeArchivedBmp(e, *hit, decoded);
    }
    Install(image, decoded, false);
    return true;
  }
  if (!hit) return false;
  // Entries of other types go to the image plug-in registered for the extension, whatever
  // their compression code: the plug-in reads the bytes as stored.
  if (auto library = PluginForExtension(e.archive.image_plugins.items(), ext3)) {
    DecodedPicture decoded;
    const std::vector<uint8_t> stored = ArchivedBytes(*hit, hit->stored_length);
    if (auto bmp = ArchivedPictureWithPlugin(e, *library, stored)) DecodeBmp(*bmp, decoded);
    Install(image, decoded, false);
    return true;
  }
  if (!SilentMissing(e)) ScriptError(e, msg::kTitleLoadError, FormatMessage(msg::kMsgCannotOpenFile, {name}));
  return true;
}

// Steps 7.3 and 7.4 for a name that is not a loose file. Returns false when LoadImage stops.
bool LoadFromArchives(Engine& e, SpriteImage& image, const std::string& name, bool alpha_layout) {
  if (LoadFromKvaArchives(e, image, name)) return true;
  // An archive plug-in's file: read into memory rather than through a temporary copy, which
  // would hold the same bytes.
  if (std::optional<std::string> bytes = ReadResource(e, name)) {
    LoadFileBytes(e, image, name, bytes, alpha_layout);
    return true;
  }
  if (e.pictures.optional_image_load) {
    MakePicture(image, 2, 2);
    return true;
  }
  if (SilentMissing(e)) return false;
  ScriptError(e, msg::kTitleLoadError, FormatMessage(msg::kMsgCannotOpenFile, {name}));
}

// Step 8: the mask file becomes the picture's alpha half.
void ApplyMask(Engine& e, SpriteImage& image, const std::string& mask_file) {
  if (image.cell_count > 1) ScriptError(e, msg::kTitleError, msg::kMsgMaskMultiCell);
  SpriteImage mask;
  LoadImage(e, mask, mask_file);
  if (!image.HasBitmap()) return;  // step 9 reports it
  const int32_t cw = image.CellWidth(), h = image.Height();
  SpriteImage work;
  if (!CreateImage(work, cw * 2, h, 24)) {
    ReleaseImage(image);
    return;
  }
  CopyPixels24(image, image.CellLeft(0), 0, cw, h, work, 0, 0);
  // Only the part the mask covers is copied; where it is smaller the picture stays opaque.
  if (mask.HasBitmap()) {
    CopyPixels24(mask, 0, 0, std::min(cw, mask.Width()), std::min(h, mask.Height()), work, cw, 0);
  }
  image.bitmap = std::move(work.bitmap);
  image.trans_mode = trans::kAlpha;
  image.cell_count = 1;
  image.name.clear();  // so that the same picture string loads again next time
}

uint8_t Scale(int v, int32_t factor) {
  int64_t r = static_cast<int64_t>(v) * factor / 255;
  return static_cast<uint8_t>(std::clamp<int64_t>(r, 0, 255));
}

// Steps 11 and 12 over the first cell's colour columns. A brightness filter on a palette
// picture scales its palette (the pixels hold indices).
void ApplyFilters(Engine& e, SpriteImage& image, const ImageSpec& image_text) {
  if (!image.HasBitmap()) return;
  DibBitmap& b = image.bitmap;
  const int32_t cw = image.CellWidth();
  if (image_text.brightness_set) {
    if (b.bit_count == 8) {
      for (int i = 0; i < b.palette_count; ++i) {
        for (int k = 0; k < 3; ++k) b.palette[i * 4 + k] = Scale(b.palette[i * 4 + k], image_text.brightness);
      }
    } else {
      for (int y = 0; y < b.height; ++y) {
        uint8_t* row = b.Row(y);
        for (int32_t x = 0; x < cw * 3; ++x) row[x] = Scale(row[x], image_text.brightness);
      }
    }
  }
  if (image_text.rgb_set) {
    if (b.bit_count != 24) ScriptError(e, msg::kTitleError, msg::kMsgFilterFullColour);
    for (int y = 0; y < b.height; ++y) {
      uint8_t* row = b.Row(y);
      for (int32_t x = 0; x < cw; ++x) {
        row[x * 3] = Scale(row[x * 3], image_text.blue);
        row[x * 3 + 1] = Scale(row[x * 3 + 1], image_text.green);
        row[x * 3 + 2] = Scale(row[x * 3 + 2], image_text.red);
      }
    }
  }
}

std::string ClampName(std::string_view image_text) { return std::string(image_text.substr(0, kMaxPictureName)); }

// One pass of the load (the jpegmode retry runs it twice).
void LoadSteps(Engine& e, SpriteImage& image, std::string_view image_text) {
  ResetImage(image);
  image.name = ClampName(image_text);
  image.trans_mode = e.pictures.default_trans_mode;
  ImageSpec s;
  switch (ParseImageSpec(image.name, s)) {
    case SpecError::kNone: break;
    case SpecError::kTag: ScriptError(e, msg::kTitleTagError, msg::kMsgBadTag);
    case SpecError::kBadColour: ScriptError(e, msg::kTitleSyntaxError, msg::kMsgBadColour);
    case SpecError::kStringColour: ScriptError(e, msg::kTitleError, msg::kMsgStringTagNeedsColour);
  }
  if (s.layer) {
    MakePicture(image, 1, 1);
    image.trans_mode = trans::kLeftUp;
    return;
  }
  const uint32_t now = e.platform.NowMs();
  if (s.trans_set) {
    image.trans_mode = s.trans_mode;
    image.key_red = s.key_red;
    image.key_green = s.key_green;
    image.key_blue = s.key_blue;
    image.key_index = s.key_index;
  }
  if (s.mask) image.trans_mode = trans::kCopy;
  if (s.string_picture) {
    image.is_text = 1;
    image.trans_mode = trans::kAlpha;
    image.frame_time = now;
    image.cell_count = static_cast<int32_t>(s.colours.size());
    image.cell = 0;
    image.cell_delay = kCellDelayForever;
    image.loop_mode = 3;
    RenderStringPicture(e, image, s);
    return;
  }
  if (s.cells_set) {
    image.frame_time = now;
    image.cell_count = s.cell_count;
    image.cell_delay = s.cell_delay;
    image.cell_delays = s.cell_delays;
    image.loop_mode = s.loop_mode;
  }
  if (e.modes.filelog) e.file_log.Add(s.file);

  // A PNG's own transparency is used unless the tags chose how the picture is drawn.
  const bool alpha_layout = !s.trans_set && !s.mask;
  if (e.files.Exists(s.file)) {
    LoadFileBytes(e, image, s.file, e.files.Read(s.file), alpha_layout);
  } else {
    if (!LoadFromArchives(e, image, s.file, alpha_layout)) return;
  }
  if (s.mask) ApplyMask(e, image, s.mask_file);
  if (!image.HasBitmap() && !e.pictures.jpegmode) ScriptError(e, msg::kTitleError, msg::kMsgLoadFailed);
  ApplyFilters(e, image, s);
}

}  // namespace

void LoadImage(Engine& e, SpriteImage& image, std::string_view image_text) {
  const std::string name = ClampName(image_text);
  if (name == image.name) {
    image.cell = 0;
    return;
  }
  LoadSteps(e, image, name);
  if (e.pictures.jpegmode && !image.HasBitmap() && image.is_text == 0) {
    const std::string retry = JpegModeName(name);
    LoadSteps(e, image, retry);
    if (!image.HasBitmap()) ScriptError(e, msg::kTitleLoadErrorJpegmode, retry);
  }
}

}  // namespace kv
