// Stop signals (SIGTERM, SIGINT, SIGHUP) end the engine the way `end` does. The handlers only
// note which signal came; the engine asks for it through Platform::StopSignal() in every wait
// and between statements of a busy script, and winds down on its own thread.
#pragma once

namespace kv {

// Installs the handlers, leaving alone any of the signals that are ignored (a game started
// with nohup keeps running when its terminal closes). A second signal of the same kind ends
// the process at once, in case the engine is stuck somewhere that never asks.
void InstallStopSignalHandlers();

// The first stop signal received since start (its number), or 0.
int PendingStopSignal();

}  // namespace kv
