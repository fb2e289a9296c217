// Idle waits straight on the X connection. SDL's own timed wait pumps every event source
// before and after it sleeps, which costs a pile of system calls on each pass of an idle wait;
// waiting on the connection's descriptor costs one.
#pragma once

struct SDL_Window;

namespace kv {

// The descriptor of the window's X connection, or -1 when SDL does not run on X11.
int X11ConnectionFd(SDL_Window* window);

// Whether Xlib holds events it has read but nobody has taken (read while waiting for a reply);
// a wait on the descriptor would not see them.
bool X11EventsBuffered(SDL_Window* window);

// Waits until `fd` has something to read or `ms` milliseconds pass; true when readable.
bool WaitReadable(int fd, int ms);

}  // namespace kv
