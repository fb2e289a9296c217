// The button-wait commands: `btnwait`, `btnwait2`, `textbtnwait` and `selectbtnwait` run the
// button wait and store what it returned.
#include <string>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/button_state.h"
#include "graphics/picture.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "ui/button_wait.h"

namespace kv {

namespace {

// Maps the four button-wait commands to handlers. Each handler reads one numeric variable
// parameter, runs ButtonWait in the mode that command chooses, and stores the result through
// StoreVar, which applies the integer limits after every write. ButtonWaitCommands hands the
// name-to-handler table to the dispatcher.
void StoreVar(Engine& e, int index, int32_t value) {
  e.vars.num[static_cast<size_t>(index)] = value;
  e.vars.ApplyIntLimits();
}

int NumVar(Engine& e, std::string_view command) {
  return ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {std::string(command)}));
}

void cmd_btnwait(Engine& e) {
  const int v = NumVar(e, "btnwait");
  const int32_t result = ButtonWait(e, ButtonWaitMode::kPlain);
  StoreVar(e, v, result);
  // Only btnwait clears the button table afterwards, and only for a result of 1 or more. So a
  // clicked button resets the picture and the count, while a lower result code keeps the buttons
  // for the next wait.
  if (result >= 1) {
    ResetImage(e.buttons->picture);
    e.buttons->count = 0;
  }
}

void cmd_btnwait2(Engine& e) {
  const int v = NumVar(e, "btnwait");
  StoreVar(e, v, ButtonWait(e, ButtonWaitMode::kPlain));
}

void cmd_textbtnwait(Engine& e) {
  const int v = NumVar(e, "textbtnwait");
  StoreVar(e, v, ButtonWait(e, ButtonWaitMode::kText));
}

void cmd_selectbtnwait(Engine& e) {
  const int v = NumVar(e, "textbtnwait");
  StoreVar(e, v, ButtonWait(e, ButtonWaitMode::kSelect));
}

}  // namespace

// The table is a function-local static, so the returned span stays valid for the rest of the
// program.
std::span<const CommandEntry> ButtonWaitCommands() {
  // clang-format off
  static const CommandEntry kCommands[] = {
      {"btnwait",       cmd_btnwait},
      {"btnwait2",      cmd_btnwait2},
      {"textbtnwait",   cmd_textbtnwait},
      {"selectbtnwait", cmd_selectbtnwait},
  };
  // clang-format on
  return kCommands;
}

}  // namespace kv
