// Handlers for the stop signals.
#include "platform/stop_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace kv {

namespace {

// A signal handler can only leave word through a variable of static storage; this is the one
// piece of process-wide state, written by the handler and read by the engine's polls.
volatile std::sig_atomic_t g_stop_signal = 0;

void NoteStopSignal(int signal_number) {
  if (g_stop_signal == 0) g_stop_signal = signal_number;
}

}  // namespace

void InstallStopSignalHandlers() {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a second signal of this kind finds the default action and ends the process.
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal_number, &action, nullptr);
  }
}

int PendingStopSignal() { return static_cast<int>(g_stop_signal); }

}  // namespace kv
