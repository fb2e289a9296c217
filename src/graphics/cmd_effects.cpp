// Transition effects, screen shakes and effect libraries: the script commands.
#include "common/format.h"
#include "common/messages.h"
#include "graphics/effect_state.h"
#include "graphics/effects.h"
#include "graphics/shakes.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

// Reads the comma and then the number after it, so each parameter after the first goes through
// here and a missing comma is reported before any number is read.
int32_t NextNumber(Engine& e) {
  ExpectComma(e);
  return ReadNumber(e);
}

// Used only by cmd_effect; cmd_windoweffect checks the same three types inline.
bool TakesMask(int32_t type) { return type == 15 || type == 18 || type == 99; }

void cmd_effect(Engine& e) {
  const int32_t number = ReadNumber(e);
  // Effect numbers below 2 are refused, and so is any number at or past kEffectCount, the size of
  // the table written below.
  if (number < 2 || number >= kEffectCount) ScriptError(e, msg::kTitleParameterError, msg::kMsgEffectNumberRange);
  // A fresh entry is built, so any field the script leaves out gets the default value rather than
  // keeping what that number held before.
  EffectEntry entry;
  entry.type = NextNumber(e);
  // Type 1 takes nothing more, and a comma after it is left unread. For other types the duration
  // and the string are each read only when a comma follows.
  if (entry.type != 1 && NextIsComma(e)) {
    entry.duration_ms = NextNumber(e);
    if (NextIsComma(e)) {
      ExpectComma(e);
      // The string is read for every type, even when it is then dropped, so the reader always
      // moves past it.
      std::string mask = ReadString(e);
      // The string is the mask picture of the mask wipes and the library of type 99; other
      // types have no use for it.
      if (TakesMask(entry.type)) entry.mask = std::move(mask);
    }
  }
  e.effects->table[static_cast<size_t>(number)] = std::move(entry);
}

void cmd_effectblank(Engine& e) {
  const int32_t ms = ReadNumber(e);
  // A negative blank time becomes 0 instead of wrapping to a huge unsigned value.
  e.effects->blank_ms = ms < 0 ? 0 : static_cast<uint32_t>(ms);
}

void cmd_effectcut(Engine& e) { e.effects->cut = true; }

void cmd_seteffectspeed(Engine& e) { e.effects->speed = ReadNumber(e); }

void cmd_geteffectspeed(Engine& e) {
  const int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"geteffectspeed"}));
  // After the speed is stored in the numeric variable, the variables' integer limits are applied
  // to the result.
  e.vars.num[static_cast<size_t>(v)] = e.effects->speed;
  e.vars.ApplyIntLimits();
}

void cmd_quake(Engine& e) {
  const int32_t amplitude = ReadNumber(e);
  // The first number is read on its own line. If both reads were arguments of one call, C++ would
  // leave their order unspecified and the parameters could be taken out of order.
  Quake(e, amplitude, NextNumber(e));
}

void cmd_quakex(Engine& e) {
  const int32_t passes = ReadNumber(e);
  QuakeX(e, passes, NextNumber(e));
}

void cmd_quakey(Engine& e) {
  const int32_t passes = ReadNumber(e);
  QuakeY(e, passes, NextNumber(e));
}

// flushout and yugami share FlushOut and differ only in the command name they pass to it.
void cmd_flushout(Engine& e) { FlushOut(e, ReadNumber(e), "flushout"); }
void cmd_yugami(Engine& e) { FlushOut(e, ReadNumber(e), "yugami"); }

// clang-format off
const CommandEntry kEffectCommands[] = {
    {"effect",         cmd_effect},
    {"effectblank",    cmd_effectblank},
    {"effectcut",      cmd_effectcut},
    {"flushout",       cmd_flushout},
    {"geteffectspeed", cmd_geteffectspeed},
    {"quake",          cmd_quake},
    {"quakex",         cmd_quakex},
    {"quakey",         cmd_quakey},
    {"seteffectspeed", cmd_seteffectspeed},
    {"yugami",         cmd_yugami},
};
// clang-format on

}  // namespace

// Ten entries, listed in name order.
std::span<const CommandEntry> EffectCommands() { return kEffectCommands; }

}  // namespace kv
