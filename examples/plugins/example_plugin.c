/* An example general plug-in, run with   exec_dll "example.dll/command arguments".
 *
 * Commands (the parameter text):
 *   add A B        getret gives A + B (a script passes its variables' values this way)
 *   upper TEXT     getret's string gives TEXT with a-z made upper case
 *   picture NAME   loads the picture NAME through the engine; getret gives width * 10000 +
 *                  height, and the string "#rrggbb" of its top-left pixel
 *   sprite N       getret gives sprite N's cell width * 10000 + height, string "cells=C"
 *   fill R G B     fills the display buffer with the colour and asks for a repaint
 *   screen         getret gives width * 10000 + height of the screen
 *   font           getret's string gives the text font's face
 *   events N       lets the engine handle the window's input (KvanDoEvents) up to N times,
 *                  stopping early when the player has closed the window; getret gives the
 *                  number of calls made (ExampleEventsSeen below tells the same after the
 *                  engine has ended)
 * Anything else leaves -1 in getret.
 */
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "kestrovan/plugin.h"

/* What the last "events" command saw: the calls made, times 10, plus 1 when KvanDoEvents
 * reported the window closed. For the tests, which read it once the engine has ended. */
static int events_seen = 0;
int ExampleEventsSeen(void) { return events_seen; }

static int starts_with(const char* text, const char* word) {
  size_t n = strlen(word);
  return strncmp(text, word, n) == 0 && (text[n] == ' ' || text[n] == '\0');
}

int KvanPlugInMain(HINSTANCE instance, HWND window, const char* parameter, int* ret_number, char* ret_text) {
  (void)instance;
  if (window == NULL) return 0;
  *ret_number = -1;
  if (starts_with(parameter, "add")) {
    int a = 0, b = 0;
    if (sscanf(parameter + 3, "%d %d", &a, &b) == 2) *ret_number = a + b;
  } else if (starts_with(parameter, "upper")) {
    const char* text = parameter[5] == ' ' ? parameter + 6 : "";
    size_t i = 0;
    for (; text[i] != '\0' && i + 1 < KVAN_RET_TEXT_SIZE; ++i) {
      unsigned char c = (unsigned char)text[i];
      ret_text[i] = (char)((c >= 'a' && c <= 'z') ? toupper(c) : c);
    }
    ret_text[i] = '\0';
    *ret_number = (int)i;
  } else if (starts_with(parameter, "picture")) {
    DibInfo info;
    AllocDIB(&info, parameter[7] == ' ' ? parameter + 8 : "");
    *ret_number = info.width * 10000 + info.height;
    if (info.bits != NULL && info.palette_count == 0) {
      /* The top line is the last row of the bottom-up picture. */
      int stride = ((info.width * 24 + 31) / 32) * 4;
      const unsigned char* p = (const unsigned char*)info.bits + (size_t)stride * (size_t)(info.height - 1);
      snprintf(ret_text, KVAN_RET_TEXT_SIZE, "#%02x%02x%02x", p[2], p[1], p[0]);
    }
    FreeDIB(&info);
  } else if (starts_with(parameter, "sprite")) {
    int n = 0, w = 0, h = 0, cells = 0;
    sscanf(parameter + 6, "%d", &n);
    int result = GetSpriteData(n, &w, &h, &cells);
    *ret_number = w * 10000 + h;
    snprintf(ret_text, KVAN_RET_TEXT_SIZE, "cells=%d", result);
  } else if (starts_with(parameter, "fill")) {
    int r = 0, g = 0, b = 0;
    sscanf(parameter + 4, "%d %d %d", &r, &g, &b);
    DrawFill(r, g, b);
    *ret_number = 0;
    return 1;
  } else if (starts_with(parameter, "screen")) {
    int w = 0, h = 0;
    KvanGetWindowSize(&w, &h);
    *ret_number = w * 10000 + h;
  } else if (starts_with(parameter, "events")) {
    int limit = 0, calls = 0, closed = 0;
    sscanf(parameter + 6, "%d", &limit);
    while (calls < limit && !closed) {
      closed = KvanDoEvents() != 0;
      ++calls;
    }
    events_seen = calls * 10 + closed;
    *ret_number = calls;
  } else if (starts_with(parameter, "font")) {
    int index = -1;
    KvanGetFontType(ret_text, &index);
    *ret_number = index;
  }
  return 0;
}
