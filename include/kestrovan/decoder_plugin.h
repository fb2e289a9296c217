/* Kestrovan decoder plug-ins: pictures, archives and compressed sounds.
 *
 * Like the plug-ins of plugin.h these are shared libraries in the game folder, named by the
 * script the way the games were written ("foo.dll" finds "foo.so", then "libfoo.so"), loaded
 * once per run. The script registers them in its definition block:
 *
 *   spi "foo.dll|ext"              picture decoder for files ending in ".ext"     (GetPicture)
 *   arc "data.pak|foo.dll"         archive unpacker for the archive file data.pak (GetFileInfo, GetFile)
 *   soundpressplgin "foo.dll|ext"  sound converter for files ending in ".ext"     (expand)
 *
 * Registrations are lower-cased as a whole. Entry points use the C calling convention and run
 * on the engine's thread. A library that is missing, will not load or lacks the entry point
 * prints one warning; the engine then goes on as if no plug-in had been registered (the file
 * is reported as not found, or the next registration is tried).
 *
 * Memory handed to the engine (GetPicture's two blocks) must come from malloc; the engine
 * releases it with free.
 */
#ifndef KESTROVAN_DECODER_PLUGIN_H
#define KESTROVAN_DECODER_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Picture decoders (spi) ---- */

/* The picture's header, laid out as a Windows BITMAPINFOHEADER (40 bytes, little-endian). */
typedef struct KvanBitmapInfoHeader {
  uint32_t size;            /* 40 */
  int32_t width;            /* pixels */
  int32_t height;           /* pixels; positive: rows bottom-up, negative: rows top-down */
  uint16_t planes;          /* 1 */
  uint16_t bit_count;       /* 1, 4, 8, 16, 24 or 32 */
  uint32_t compression;     /* 0 (plain rows) */
  uint32_t image_size;      /* may be 0 */
  int32_t x_pels_per_meter; /* ignored */
  int32_t y_pels_per_meter; /* ignored */
  uint32_t colours_used;    /* palette entries that follow; 0: 2^bit_count for 1, 4 and 8 bits */
  uint32_t colours_important;
} KvanBitmapInfoHeader;

/* Where GetPicture's input comes from (its flag argument). */
#define KVAN_PICTURE_FILE 0 /* source: a 0-terminated file path; length: 0 */
#define KVAN_PICTURE_ARCHIVE                                     \
  7 /* source: the picture file's bytes as stored in an archive, \
       already read into memory; length: their number */

/* Decodes a picture. On success return 0 and set
 *   *info to a malloc'd block: a KvanBitmapInfoHeader followed by the palette (colours_used
 *         four-byte entries blue, green, red, 0; none for 16, 24 and 32 bits);
 *   *bits to a malloc'd block of |height| rows of pixels, each row padded to a multiple of
 *         4 bytes ((width * bit_count + 31) / 32 * 4 bytes), in the order height's sign says.
 * Any other result means the picture could not be decoded; blocks set anyway are freed.
 * progress is null and user_data 0. */
typedef int (*KvanGetPictureFn)(const char* source, long length, unsigned int flag, void** info, void** bits,
                                void* progress, long user_data);

/* ---- Archive unpackers (arc) ---- */

/* What GetFileInfo reports about one archived file. */
typedef struct KvanFileInfo {
  char method[8];       /* the packing method's name, for the plug-in's own use */
  uint32_t position;    /* where the file is in the archive, for GetFile; never 0 */
  uint32_t stored_size; /* bytes in the archive */
  uint32_t size;        /* bytes once unpacked */
  int32_t time_stamp;   /* seconds since 1970, or 0 */
  char path[200];       /* folder inside the archive, 0-terminated */
  char file_name[200];  /* the file's own name, 0-terminated */
  uint32_t checksum;
} KvanFileInfo;

/* Flags of GetFileInfo. */
#define KVAN_ARCHIVE_IGNORE_CASE 0x80 /* compare names without regard to ASCII case */

/* Looks up `name` (folders separated by "\") in the archive file `archive` (a path; length
 * is 0). Return 0 and fill *info when found; anything else when not. */
typedef int (*KvanGetFileInfoFn)(const char* archive, long length, const char* name, unsigned int flag,
                                 KvanFileInfo* info);

/* Unpacks the file at `position` (as GetFileInfo reported it) of the archive file `archive`
 * into the folder `folder` (a path ending in "/"), under the file's own name (the part of its
 * archived name after the last "\" or "/"). flag is 0, progress null and user_data 0. Return 0
 * once the file is written completely. */
typedef int (*KvanGetFileFn)(const char* archive, long position, const char* folder, unsigned int flag, void* progress,
                             long user_data);

/* ---- Sound converters (soundpressplgin) ---- */

/* Converts the sound file `source` into a playable file at `destination` (a WAVE file, or a
 * standard MIDI file where the engine plays MIDI). The engine passes the source path twice.
 * Return 0 once `destination` is written. */
typedef int (*KvanExpandFn)(const char* source, const char* source_again, const char* destination);

#ifdef __cplusplus
}
#endif

#endif /* KESTROVAN_DECODER_PLUGIN_H */
