// GIF through giflib: the first image of the file on its logical screen, as 24-bit colour.
#include <gif_lib.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "graphics/image_codecs.h"

namespace kv {

namespace {

// Input state for ReadBytes, passed to giflib as the file's UserData; pos never passes
// data.size().
struct Reader {
  std::string_view data;
  size_t pos = 0;
};

// giflib's read callback: copies up to n bytes from the buffer and returns how many were copied,
// fewer at the end of data and 0 for a negative n.
int ReadBytes(GifFileType* gif, GifByteType* out, int n) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const size_t take = std::min(static_cast<size_t>(std::max(n, 0)), r->data.size() - r->pos);
  std::memcpy(out, r->data.data() + r->pos, take);
  r->pos += take;
  return static_cast<int>(take);
}

// Closes the giflib handle when DecodeGif returns by any path; a null handle is skipped.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
};

}  // namespace

bool DecodeGif(std::string_view data, DecodedPicture& out) {
  out = DecodedPicture{};
  Reader reader{data};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
  // Made before the null check so that every later return closes the handle.
  GifCloser closer{gif};
  if (gif == nullptr) return false;
  // Each image is read line by line after its size has been checked, so a header claiming a
  // huge picture allocates nothing.
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    // The file ended before any image, so there is nothing to decode.
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
      // Extension data is read and dropped; ext becomes null after the last sub-block.
      while (ext != nullptr) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& d = gif->Image;
    // The image's own colour map wins over the screen's global one.
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    if (map == nullptr || !PictureSizeAllowed(d.Width, d.Height)) return false;
    // The screen grows to hold an image that reaches past it: SWidth 100, Left 90, Width 20 gives
    // 110.
    const int screen_w = std::max(gif->SWidth, d.Left + d.Width), screen_h = std::max(gif->SHeight, d.Top + d.Height);
    if (!PictureSizeAllowed(screen_w, screen_h)) return false;
    std::vector<GifPixelType> indices(static_cast<size_t>(d.Width) * static_cast<size_t>(d.Height));
    auto line = [&](int y) { return indices.data() + static_cast<size_t>(y) * static_cast<size_t>(d.Width); };
    if (d.Interlace) {
      // The four interlace passes write rows 0,8,16…, then 4,12…, then 2,6,10…, then the odd rows,
      // each into its real place.
      static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < d.Height; y += kStep[pass]) {
          if (DGifGetLine(gif, line(y), d.Width) == GIF_ERROR) return false;
        }
      }
    } else {
      for (int y = 0; y < d.Height; ++y) {
        if (DGifGetLine(gif, line(y), d.Width) == GIF_ERROR) return false;
      }
    }
    if (!CreateDib(out.bitmap, screen_w, screen_h, 24)) return false;
    for (int y = 0; y < d.Height; ++y) {
      uint8_t* row = out.bitmap.Row(d.Top + y) + static_cast<size_t>(d.Left) * 3;
      const GifPixelType* in = line(y);
      for (int x = 0; x < d.Width; ++x) {
        // An index past the map's colours falls back to entry 0: index 200 in a 16-colour map uses
        // Colors[0].
        const int index = in[x] < map->ColorCount ? in[x] : 0;
        const GifColorType& c = map->Colors[index];
        row[x * 3] = c.Blue;
        row[x * 3 + 1] = c.Green;
        row[x * 3 + 2] = c.Red;
      }
    }
    // Only the first image is decoded; any later images are left unread.
    return true;
  }
}

}  // namespace kv
