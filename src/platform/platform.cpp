// What every backend shares: warnings go to stderr.
#include "platform/platform.h"

#include <cstdio>

#include "common/charset.h"
#include "platform/stop_signals.h"

namespace kv {

void Platform::Warning(std::string_view text_sjis) {
  std::fprintf(stderr, "kestrovan: warning: %s\n", ToUtf8(text_encoding_, text_sjis).c_str());
}

int Platform::StopSignal() { return PendingStopSignal(); }

}  // namespace kv
