// The movie player: a movie shown over the game area, its sound in the mix. A modal movie
// plays until its end or (when clickable) a click; a background movie plays on while the
// script goes on, redrawn by the window timer and laid over everything presented.
#pragma once

#include <span>
#include <string>

#include "platform/platform.h"

namespace kv {

struct Engine;

struct MovieRequest {
  std::string file;  // the script's name
  bool clickable = false;
  bool loop = false;
  bool async = false;
  bool whole_screen = true;  // else the rectangle below
  int32_t x = 0, y = 0, width = 0, height = 0;
};

enum class MovieStart {
  kPlaying,
  kMissing,     // no such file (and `noloaderror`: otherwise the load error)
  kCannotPlay,  // not a movie that can be played (a warning is printed)
};
// Opens and starts a movie, stopping one that plays; nothing is shown unless it plays.
MovieStart StartMovie(Engine& e, const MovieRequest& request);
// Runs a started modal movie to its end, a click (when clickable) or a reset request.
void WaitForMovie(Engine& e);
// Stops the movie shown (if any), recording `action` ("stop", "end", "skip") in the
// transcript, and shows the window's own picture again.
void StopMovie(Engine& e, const char* action = "stop");
bool MovieShowing(const Engine& e);

// The window timer's part: a background movie moves on (and rewinds when it loops).
void MovieTimerTick(Engine& e);

// Called for every presentation of the display buffer: while a movie is shown, the frame the
// window gets is the display buffer with the movie laid over it. False when no movie is shown
// (the caller presents the display buffer itself).
bool PresentUnderMovie(Engine& e, std::span<const FrameRect> changed);

}  // namespace kv
