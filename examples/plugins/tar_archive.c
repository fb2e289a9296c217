/* An example archive plug-in for tar archives (the POSIX "ustar" layout and the older one
 * without a prefix), stored files only. A game registers an archive with
 *   arc "extra.tar|untar.dll"
 * and resources that are neither loose files nor in the KVA archives are then looked for in
 * extra.tar, by their name inside it ("bg\sky.bmp" finds "bg/sky.bmp").
 */
#include <stdio.h>
#include <string.h>

#include "kestrovan/decoder_plugin.h"

enum { kBlock = 512 };

/* Reads the octal number of a header field; -1 when it is not one. */
static long octal(const unsigned char* field, size_t width) {
  long value = 0;
  size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  size_t digits = 0;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i, ++digits) {
    if (value > (0x7FFFFFFFL >> 3)) return -1;
    value = value * 8 + (field[i] - '0');
  }
  return digits > 0 ? value : -1;
}

/* The member's full name ("prefix/name") from its header. */
static void member_name(const unsigned char* header, char* out, size_t room) {
  char name[101], prefix[156];
  memcpy(name, header, 100);
  name[100] = '\0';
  memcpy(prefix, header + 345, 155);
  prefix[155] = '\0';
  if (memcmp(header + 257, "ustar", 5) == 0 && prefix[0] != '\0') {
    snprintf(out, room, "%s/%s", prefix, name);
  } else {
    snprintf(out, room, "%s", name);
  }
}

static int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

/* Names are equal with "\" and "/" alike, and, with ignore_case, ASCII letters of either case. */
static int same_name(const char* a, const char* b, int ignore_case) {
  for (;; ++a, ++b) {
    int x = (unsigned char)*a, y = (unsigned char)*b;
    if (x == '\\') x = '/';
    if (y == '\\') y = '/';
    if (ignore_case) {
      x = lower(x);
      y = lower(y);
    }
    if (x != y) return 0;
    if (x == '\0') return 1;
  }
}

static const char* last_part(const char* name) {
  const char* part = name;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') part = p + 1;
  }
  return part;
}

int GetFileInfo(const char* archive, long length, const char* name, unsigned int flag, KvanFileInfo* info) {
  (void)length;
  if (archive == NULL || name == NULL || info == NULL) return 1;
  FILE* f = fopen(archive, "rb");
  if (f == NULL) return 6;
  unsigned char header[kBlock];
  long at = 0;
  int result = 1;
  while (fread(header, 1, kBlock, f) == kBlock && header[0] != '\0') {
    const long size = octal(header + 124, 12);
    if (size < 0) break; /* not a tar header: stop rather than guess */
    char full[300];
    member_name(header, full, sizeof full);
    const int regular = header[156] == '0' || header[156] == '\0';
    if (regular && same_name(full, name, (flag & KVAN_ARCHIVE_IGNORE_CASE) != 0)) {
      memset(info, 0, sizeof *info);
      memcpy(info->method, "tar", 4);
      info->position = (uint32_t)(at + kBlock);
      info->stored_size = info->size = (uint32_t)size;
      info->time_stamp = (int32_t)octal(header + 136, 12);
      const char* own = last_part(full);
      snprintf(info->path, sizeof info->path, "%.*s", (int)(own - full), full);
      snprintf(info->file_name, sizeof info->file_name, "%.199s", own);
      result = 0;
      break;
    }
    const long blocks = (size + kBlock - 1) / kBlock;
    if (blocks > (0x7FFFFFFFL - at) / kBlock - 1) break;
    at += kBlock + blocks * kBlock;
    if (fseek(f, at, SEEK_SET) != 0) break;
  }
  fclose(f);
  return result;
}

int GetFile(const char* archive, long position, const char* folder, unsigned int flag, void* progress, long user_data) {
  (void)flag;
  (void)progress;
  (void)user_data;
  if (archive == NULL || folder == NULL || position < kBlock) return 1;
  FILE* f = fopen(archive, "rb");
  if (f == NULL) return 6;
  unsigned char header[kBlock];
  int result = 1;
  if (fseek(f, position - kBlock, SEEK_SET) == 0 && fread(header, 1, kBlock, f) == kBlock) {
    const long size = octal(header + 124, 12);
    char full[300], path[4096];
    member_name(header, full, sizeof full);
    const char* own = last_part(full);
    if (size >= 0 && own[0] != '\0' && strcmp(own, ".") != 0 && strcmp(own, "..") != 0 &&
        snprintf(path, sizeof path, "%s%s", folder, own) < (int)sizeof path) {
      FILE* out = fopen(path, "wb");
      if (out != NULL) {
        unsigned char buffer[8192];
        long left = size;
        while (left > 0) {
          const size_t want = left < (long)sizeof buffer ? (size_t)left : sizeof buffer;
          const size_t got = fread(buffer, 1, want, f);
          if (got == 0 || fwrite(buffer, 1, got, out) != got) break;
          left -= (long)got;
        }
        if (fclose(out) == 0 && left == 0) result = 0;
      }
    }
  }
  fclose(f);
  return result;
}
