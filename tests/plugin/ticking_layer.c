/* A layer plug-in that counts its Timer calls: layermessage n,"count" answers the number of
 * calls since Initialize through getret. */
#include <stdio.h>
#include <string.h>

#include "kestrovan/plugin.h"

static int ticks = 0;

void Initialize(const char* parameter) {
  (void)parameter;
  ticks = 0;
}

int Timer(void) {
  ++ticks;
  return 0;
}

int Message(const char* text, int* ret_number, char* ret_text) {
  (void)ret_text;
  if (strcmp(text, "count") != 0) return 0;
  *ret_number = ticks;
  return 1;
}
