// The button wait: the screen that waits for a button of the table to be clicked.
#pragma once

#include <cstdint>

namespace kv {

struct Engine;

enum class ButtonWaitMode {
  kPlain,   // btnwait, btnwait2
  kText,    // textbtnwait: the page's text buttons; skip and auto mode end it like a click wait
  kSelect,  // selectbtnwait
};

// Shows the buttons, follows the mouse and returns the number of the button clicked, or one of
// the result codes of graphics/buttons.h (btn::).
int32_t ButtonWait(Engine& e, ButtonWaitMode mode);

}  // namespace kv
