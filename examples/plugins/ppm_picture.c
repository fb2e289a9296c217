/* An example picture plug-in for the portable pixmap formats: binary PPM ("P6", colour) and
 * PGM ("P5", grey), with up to 8 bits per channel. A game registers it with
 *   spi "ppm.dll|ppm"     (and  spi "ppm.dll|pgm"  for grey pictures)
 * and then names .ppm pictures like any other, as loose files or inside archives.
 * Colour pictures come out as 24-bit rows, grey ones as 8-bit rows with a grey palette.
 */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kestrovan/decoder_plugin.h"

enum { kMaxSide = 16384 };

typedef struct Input {
  const unsigned char* data;
  size_t size;
  size_t at;
} Input;

static int is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

/* The next decimal number of the header, after blanks and "#" comments; -1 when there is none
 * or it is too large. */
static long header_number(Input* in) {
  for (;;) {
    while (in->at < in->size && is_space(in->data[in->at])) ++in->at;
    if (in->at < in->size && in->data[in->at] == '#') {
      while (in->at < in->size && in->data[in->at] != '\n') ++in->at;
      continue;
    }
    break;
  }
  long value = 0;
  size_t digits = 0;
  while (in->at < in->size && in->data[in->at] >= '0' && in->data[in->at] <= '9') {
    value = value * 10 + (in->data[in->at++] - '0');
    if (value > INT_MAX / 16) return -1;
    ++digits;
  }
  return digits > 0 ? value : -1;
}

static int decode(const unsigned char* data, size_t size, void** info_out, void** bits_out) {
  Input in = {data, size, 2};
  if (size < 2 || data[0] != 'P' || (data[1] != '6' && data[1] != '5')) return 2;
  const int colour = data[1] == '6';
  const long width = header_number(&in), height = header_number(&in), maxval = header_number(&in);
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || maxval <= 0 || maxval > 255) return 2;
  if (in.at >= size || !is_space(data[in.at])) return 2;
  ++in.at; /* the one blank before the samples */
  const size_t channels = colour ? 3 : 1;
  const size_t line = (size_t)width * channels;
  if ((size - in.at) / line < (size_t)height) return 2; /* cut short */

  const size_t palette = colour ? 0 : 256;
  const size_t stride = ((size_t)width * channels * 8 + 31) / 32 * 4;
  KvanBitmapInfoHeader* header = calloc(1, sizeof *header + palette * 4);
  unsigned char* rows = calloc(stride, (size_t)height);
  if (header == NULL || rows == NULL) {
    free(header);
    free(rows);
    return 4;
  }
  header->size = 40;
  header->width = (int32_t)width;
  header->height = (int32_t)height; /* rows bottom-up */
  header->planes = 1;
  header->bit_count = (uint16_t)(channels * 8);
  header->colours_used = (uint32_t)palette;
  unsigned char* entries = (unsigned char*)(header + 1);
  for (size_t i = 0; i < palette; ++i) {
    const unsigned char grey = (unsigned char)(i > (size_t)maxval ? 255 : i * 255 / (size_t)maxval);
    entries[i * 4] = entries[i * 4 + 1] = entries[i * 4 + 2] = grey;
  }
  for (long y = 0; y < height; ++y) {
    const unsigned char* src = data + in.at + (size_t)y * line;
    unsigned char* dst = rows + (size_t)(height - 1 - y) * stride;
    for (long x = 0; x < width; ++x) {
      if (colour) {
        /* Samples are scaled to 0-255; the file holds red, green, blue, the rows blue first. */
        dst[x * 3] = (unsigned char)(src[x * 3 + 2] * 255 / maxval);
        dst[x * 3 + 1] = (unsigned char)(src[x * 3 + 1] * 255 / maxval);
        dst[x * 3 + 2] = (unsigned char)(src[x * 3] * 255 / maxval);
      } else {
        dst[x] = src[x] > maxval ? (unsigned char)maxval : src[x];
      }
    }
  }
  *info_out = header;
  *bits_out = rows;
  return 0;
}

int GetPicture(const char* source, long length, unsigned int flag, void** info, void** bits, void* progress,
               long user_data) {
  (void)progress;
  (void)user_data;
  if (source == NULL || info == NULL || bits == NULL) return 1;
  if (flag == KVAN_PICTURE_ARCHIVE) {
    if (length < 0) return 1;
    return decode((const unsigned char*)source, (size_t)length, info, bits);
  }
  if (flag != KVAN_PICTURE_FILE) return 1;
  FILE* f = fopen(source, "rb");
  if (f == NULL) return 6;
  unsigned char* data = NULL;
  size_t size = 0, room = 0;
  for (;;) {
    if (size == room) {
      room = room == 0 ? 65536 : room * 2;
      if (room > (size_t)1 << 30) break;
      unsigned char* bigger = realloc(data, room);
      if (bigger == NULL) break;
      data = bigger;
    }
    const size_t n = fread(data + size, 1, room - size, f);
    if (n == 0) break;
    size += n;
  }
  fclose(f);
  const int result = data != NULL ? decode(data, size, info, bits) : 4;
  free(data);
  return result;
}
