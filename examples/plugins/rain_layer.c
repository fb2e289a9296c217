/* An example layer plug-in: rain falling over the scene.
 *
 *   setlayer 0, 30, "rain.dll/DROPS SEED"   (in the definition block)
 *   lsp 10, "*0"                            (a sprite named "*0" shows the layer)
 *   layermessage 0, "drops 80"              (more or fewer drops; getret: the number now)
 *   layermessage 0, "stop" / "start"        (the rain pauses and goes on)
 *
 * Each drop is a short streak, blended half and half with pale blue. Everything follows from
 * the seed, so a run is the same every time.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kestrovan/plugin.h"

#define MAX_DROPS 512
#define STREAK 12

typedef struct {
  int x, y, speed;
} Drop;

static Drop drops[MAX_DROPS];
static int drop_count = 0;
static int paused = 0;
static int screen_w = 0, screen_h = 0;
static unsigned int seed = 1;
static int finalize_calls = 0;

static int next_random(int range) {
  seed = seed * 1103515245u + 12345u;
  return (int)((seed >> 16) % (unsigned int)range);
}

static void place(Drop* d, int anywhere) {
  d->x = next_random(screen_w);
  d->y = anywhere ? next_random(screen_h) : -next_random(STREAK * 4) - STREAK;
  d->speed = 6 + next_random(6);
}

static void set_count(int n) {
  if (n < 0) n = 0;
  if (n > MAX_DROPS) n = MAX_DROPS;
  for (int i = drop_count; i < n; ++i) place(&drops[i], 1);
  drop_count = n;
}

void Initialize(const char* parameter) {
  int n = 40;
  unsigned int s = 1;
  sscanf(parameter, "%d %u", &n, &s);
  seed = s;
  KvanGetWindowSize(&screen_w, &screen_h);
  if (screen_w <= 0 || screen_h <= 0) return;
  drop_count = 0;
  set_count(n);
}

void Finalize(void) {
  ++finalize_calls;
  drop_count = 0;
}

/* How many times Finalize ran (for the tests). */
int RainFinalizeCalls(void) { return finalize_calls; }

int Timer(void) {
  if (paused || drop_count == 0) return 0;
  for (int i = 0; i < drop_count; ++i) {
    drops[i].y += drops[i].speed;
    if (drops[i].y >= screen_h) place(&drops[i], 0);
  }
  return 1;
}

void Draw(uint8_t* bits, const int32_t* clip) {
  const int stride = ((screen_w * 24 + 31) / 32) * 4;
  for (int i = 0; i < drop_count; ++i) {
    const int x = drops[i].x;
    if (x < clip[0] || x > clip[2]) continue;
    for (int k = 0; k < STREAK; ++k) {
      const int y = drops[i].y + k;
      if (y < clip[1] || y > clip[3] || y < 0 || y >= screen_h) continue;
      uint8_t* p = bits + (size_t)(screen_h - 1 - y) * (size_t)stride + (size_t)x * 3;
      p[0] = (uint8_t)((p[0] + 255) / 2);
      p[1] = (uint8_t)((p[1] + 224) / 2);
      p[2] = (uint8_t)((p[2] + 192) / 2);
    }
  }
}

int Message(const char* text, int* ret_number, char* ret_text) {
  int n = 0;
  if (sscanf(text, "drops %d", &n) == 1) {
    set_count(n);
  } else if (strcmp(text, "stop") == 0) {
    paused = 1;
  } else if (strcmp(text, "start") == 0) {
    paused = 0;
  } else {
    snprintf(ret_text, KVAN_RET_TEXT_SIZE, "unknown: %s", text);
    return 0;
  }
  *ret_number = drop_count;
  snprintf(ret_text, KVAN_RET_TEXT_SIZE, "%s", paused ? "stopped" : "falling");
  return 1;
}
