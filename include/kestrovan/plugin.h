/* Kestrovan plug-in interface.
 *
 * Plug-ins are shared libraries placed in the game folder. A script names them the way the
 * games were written ("foo.dll", any case, any folder part); the engine loads "foo.so", or
 * failing that "libfoo.so", from the game folder, once per run.
 *
 * Two kinds are described here:
 *
 *   General plug-ins, run by the script command  exec_dll "foo.dll/parameter text".
 *   They export KvanPlugInMain.
 *
 *   Layer plug-ins, defined in the script's definition block with
 *   setlayer layer, interval, "foo.dll/parameter text"   and shown by a sprite named "*layer".
 *   They export any of Initialize, Finalize, Draw, Timer and Message.
 *
 * Every entry point uses the C calling convention (declare them extern "C" in C++). They are
 * called on the engine's thread, and the engine functions below may only be called from
 * inside such a call (the engine is not thread-safe).
 *
 * The engine's own functions below are exported by the kestrovan program itself; a plug-in
 * calls them directly and links with undefined symbols allowed (the default for shared
 * libraries on Linux): no import library is needed.
 *
 * Pictures are 24 bits per pixel, blue, green, red bytes, rows bottom-up, each row padded to a
 * multiple of 4 bytes. Texts are Shift_JIS bytes.
 */
#ifndef KESTROVAN_PLUGIN_H
#define KESTROVAN_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The engine's drawing surfaces, handed out where a Windows plug-in got a device context.
 * A plug-in may also fill one in for a buffer of its own and pass it to BltBGTo or
 * BltSpriteTo; copies are clipped to the surface. */
typedef struct KvanSurface {
  int32_t width;  /* pixels */
  int32_t height; /* pixels */
  int32_t stride; /* bytes per row (a multiple of 4) */
  uint8_t* bits;  /* rows bottom-up: line y (from the top) is at bits + (height - 1 - y) * stride */
} KvanSurface;

typedef KvanSurface* HDC;
/* Opaque handles: plug-ins only pass them back or compare them with null. */
typedef struct KvanWindowTag* HWND;
typedef struct KvanInstanceTag* HINSTANCE;

/* A picture copied out of the engine by AllocDIB; release it with FreeDIB. */
typedef struct DibInfo {
  int32_t width;         /* pixels; 0 when the picture could not be loaded */
  int32_t height;        /* pixels */
  int32_t palette_count; /* 0 for 24-bit pictures, else the palette size (the palette itself is not given) */
  void* bits;            /* the pixel rows (bottom-up, padded to 4 bytes); null when not loaded */
} DibInfo;

/* ---- Functions the engine exports ---- */

/* Loads a picture by its image name (tags and archives apply) and copies it into *out. */
void AllocDIB(DibInfo* out, const char* name);
/* Frees the pixel copy of a DibInfo filled by AllocDIB. */
void FreeDIB(DibInfo* info);
/* Cell width, height and cell count of sprite n's picture; returns the cell count (0 for an
 * empty or unknown sprite). */
int GetSpriteData(int n, int* width, int* height, int* cells);
/* Sets sprite n's cell and opacity (0-255) and draws it into the scene buffer at (x, y):
 * meant for a layer's Draw. */
void RenderSprite(int n, int cell, int x, int y, int opacity);
/* Draw into the display buffer (shown by KvanRefreshWindow): sprite n at (x, y) with the cell
 * and opacity stored in the sprite; rotated and scaled (percent, degrees) about (cx, cy); the
 * background; the background rotated and scaled; black; a colour. */
void DrawSP(int n, int cell, int opacity, int x, int y);
void DrawSP2(int n, int cell, int opacity, int cx, int cy, int scale_x, int scale_y, int angle);
void DrawBG(void);
void DrawBG2(int cx, int cy, int scale_x, int scale_y, int angle);
void DrawClear(void);
void DrawFill(int r, int g, int b);
/* Copies the whole background picture, or sprite n's whole picture (all cells and masks), into
 * the surface at (0, 0). */
void BltBGTo(HDC dc);
void BltSpriteTo(HDC dc, int n);
/* The display buffer (what the window shows next) and the scene buffer (what the compositor
 * draws). Valid until the plug-in's call returns. */
HDC KvanGetDestDC(void);
HDC KvanGetSrcDC(void);
/* The main window (only for passing around). */
HWND KvanGetWindow(void);
/* Screen width and height; returns the height. */
int KvanGetWindowSize(int* width, int* height);
/* Shows the display buffer in the window now. */
void KvanRefreshWindow(void);
/* Handles the window's pending input; returns non-zero once the player has confirmed closing
 * the window (return to the engine soon then). */
int KvanDoEvents(void);
/* Copies the text font's face name (at most 255 bytes and a terminating 0) into name; when the
 * face is one of the engine's font menu, stores its position there into *index. */
void KvanGetFontType(char* name, int* index);
/* Where an archived resource lies: returns 1 and fills the archive file name (at most 259
 * bytes and a 0), the offset and the stored length; 0 when no archive holds it. */
int KVAGetFile(const char* name, char* archive, int* offset, int* length);

/* ---- Entry points of a general plug-in ---- */

/* exec_dll "foo.dll/text": parameter is "text" ("" without "/"). *ret_number and ret_text (a
 * buffer of 1024 bytes, 0-terminated) are the values the script reads with getret. Return 1 to
 * have the window repainted from the display buffer afterwards. */
typedef int (*KvanPlugInMainFn)(HINSTANCE instance, HWND window, const char* parameter, int* ret_number,
                                char* ret_text);

/* ---- Entry points of a layer plug-in (each optional) ---- */

/* When the game starts (the script's game command), with the text after "/" of setlayer. */
typedef void (*KvanLayerInitializeFn)(const char* parameter);
/* When the engine ends, in every way it can end. */
typedef void (*KvanLayerFinalizeFn)(void);
/* Draws the layer into the scene buffer's rows (24-bit, bottom-up, the screen's size) within
 * the clip rectangle {left, top, right, bottom} (inclusive, lines from the top). */
typedef void (*KvanLayerDrawFn)(uint8_t* scene_bits, const int32_t* clip);
/* Called every `interval` milliseconds of setlayer; non-zero redraws the whole screen. */
typedef int (*KvanLayerTimerFn)(void);
/* layermessage layer, "text": return values as for KvanPlugInMain; non-zero redraws the screen
 * at the next presentation. */
typedef int (*KvanLayerMessageFn)(const char* text, int* ret_number, char* ret_text);

#define KVAN_RET_TEXT_SIZE 1024

#ifdef __cplusplus
}
#endif

#endif /* KESTROVAN_PLUGIN_H */
