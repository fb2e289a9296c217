/* An example sound converter: headerless 16-bit little-endian stereo samples at 44,100 Hz
 * (what many tools call "raw PCM") become a WAVE file. A game registers it with
 *   soundpressplgin "rawpcm.dll|pcm"
 * and then plays .pcm files with the sound commands like any other sound.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "kestrovan/decoder_plugin.h"

static void put32(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

static void put16(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}

int expand(const char* source, const char* source_again, const char* destination) {
  (void)source_again;
  if (source == NULL || destination == NULL) return 1;
  FILE* in = fopen(source, "rb");
  if (in == NULL) return 6;
  if (fseek(in, 0, SEEK_END) != 0) {
    fclose(in);
    return 6;
  }
  const long size = ftell(in);
  if (size < 0 || size > 0x7FFFFF00L || fseek(in, 0, SEEK_SET) != 0) {
    fclose(in);
    return 6;
  }
  const uint32_t data = (uint32_t)size & ~3u; /* whole stereo frames */
  FILE* out = fopen(destination, "wb");
  if (out == NULL) {
    fclose(in);
    return 7;
  }
  unsigned char header[44];
  memcpy(header, "RIFF", 4);
  put32(header + 4, 36 + data);
  memcpy(header + 8, "WAVEfmt ", 8);
  put32(header + 16, 16);
  put16(header + 20, 1);         /* PCM */
  put16(header + 22, 2);         /* channels */
  put32(header + 24, 44100);     /* frames a second */
  put32(header + 28, 44100 * 4); /* bytes a second */
  put16(header + 32, 4);         /* bytes a frame */
  put16(header + 34, 16);        /* bits a sample */
  memcpy(header + 36, "data", 4);
  put32(header + 40, data);
  int ok = fwrite(header, 1, sizeof header, out) == sizeof header;
  unsigned char buffer[16384];
  uint32_t left = data;
  while (ok && left > 0) {
    const size_t want = left < sizeof buffer ? left : sizeof buffer;
    const size_t got = fread(buffer, 1, want, in);
    ok = got == want && fwrite(buffer, 1, got, out) == got;
    left -= (uint32_t)got;
  }
  fclose(in);
  if (fclose(out) != 0) ok = 0;
  return ok ? 0 : 8;
}
