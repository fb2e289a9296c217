// Picture-loading settings: transmode and jpegmode.
#include "common/format.h"
#include "common/messages.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/keyword_param.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace {

void cmd_transmode(Engine& e) {
  // Only leftup, copy or alpha are accepted. The keyword sets the default transparency mode stored
  // in e.pictures, and any other word is a syntax error.
  const std::string word = ReadTableKeyword(e);
  if (word == "leftup") {
    e.pictures.default_trans_mode = trans::kLeftUp;
  } else if (word == "copy") {
    e.pictures.default_trans_mode = trans::kCopy;
  } else if (word == "alpha") {
    e.pictures.default_trans_mode = trans::kAlpha;
  } else {
    ScriptError(e, msg::kTitleSyntaxError, FormatMessage(msg::kMsgUnknownCommand, {word}));
  }
}

// Takes no parameter. It only sets the flag, and nothing in this file clears it.
void cmd_jpegmode(Engine& e) { e.pictures.jpegmode = true; }

// clang-format off
constexpr CommandEntry kPictureCommands[] = {
    {"jpegmode",  cmd_jpegmode},
    {"transmode", cmd_transmode},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> PictureCommands() { return kPictureCommands; }

}  // namespace kv
