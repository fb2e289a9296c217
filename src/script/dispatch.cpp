// The command registry and DispatchCommand.
#include "script/dispatch.h"

#include <cstdint>
#include <string>

#include "common/format.h"
#include "common/messages.h"
#include "host/engine.h"
#include "script/labels.h"
#include "script/script_error.h"
#include "script/state_neutral.h"
#include "script/tolerance.h"

namespace kv {

std::string_view CurrentCommandName(const Engine& e) { return e.exec.command_name; }

std::span<const std::span<const CommandEntry>> CommandFamilies() {
  // One family per line keeps additions apart.
  // clang-format off
  static const std::span<const CommandEntry> families[] = {
      ControlCommands(),
      DefineCommands(),
      VariableCommands(),
      StringCommands(),
      FileCommands(),
      CsvCommands(),
      SystemCommands(),
      PictureCommands(),
      SceneCommands(),
      ArchiveCommands(),
      TextCommands(),
      EnglishTextCommands(),
      InputCommands(),
      EffectCommands(),
      SoundCommands(),
      MusicCommands(),
      MediaCommands(),
      SelectionCommands(),
      BacklogCommands(),
      RightMenuCommands(),
      DialogCommands(),
      ButtonCommands(),
      ButtonWaitCommands(),
      StringSpriteCommands(),
      DrawCommands(),
      SaveCommands(),
      PersistCommands(),
      PluginCommands(),
      DebugCommands(),
      DialectCommands(),
      ExtendedSpriteCommands(),
  };
  // clang-format on
  return families;
}

// Families are inserted in registration order, so when a name repeats, the first family's handler
// stays and the name is only noted in duplicates_.
CommandRegistry::CommandRegistry(std::span<const std::span<const CommandEntry>> families) : slots_(kSlots) {
  for (auto family : families) {
    for (const CommandEntry& c : family) Insert(c.name, c.handler);
  }
}

const CommandRegistry& CommandRegistry::Get() {
  // A function-local static: the table is built once, on the first call, from CommandFamilies().
  static const CommandRegistry registry(CommandFamilies());
  return registry;
}

const CommandRegistry& CommandsOf(const Engine& e) {
  // An engine whose exec.commands is set dispatches through that registry; otherwise it uses the
  // shared one.
  return e.exec.commands != nullptr ? *e.exec.commands : CommandRegistry::Get();
}

namespace {

// The state-neutral commands' names, each followed by a NUL, in sorted order.
constexpr char kStateNeutralBlock[] =
    "add\0atoi\0break\0cmp\0dec\0div\0for\0gosub\0goto\0if\0inc\0itoa\0jumpb\0jumpf\0len\0mid\0mod\0"
    "mov\0mul\0next\0notif\0rnd\0rnd2\0skip\0sub";

}  // namespace

// Returns a view into kStateNeutralBlock when the name is listed, else the caller's own view.
// IsStateNeutralName relies on that address: "goto" comes back pointing inside the block, while
// "print" comes back unchanged.
std::string_view DispatchCacheName(std::string_view name) {
  // Run when a cache entry is filled, not per statement.
  const std::string_view block(kStateNeutralBlock, sizeof kStateNeutralBlock);
  for (size_t at = 0; at < block.size();) {
    const size_t end = block.find('\0', at);
    if (block.substr(at, end - at) == name) return block.substr(at, end - at);
    at = end + 1;
  }
  return name;
}

bool IsStateNeutralName(std::string_view cached_name) {
  // The test is by address, not content: only a view that DispatchCacheName took from the block
  // counts, so an equal string stored elsewhere yields false.
  const auto at = reinterpret_cast<uintptr_t>(cached_name.data());
  const auto block = reinterpret_cast<uintptr_t>(kStateNeutralBlock);
  return at >= block && at < block + sizeof kStateNeutralBlock;
}

void CommandRegistry::Insert(std::string_view name, CommandHandler handler) {
  uint32_t hash = TokenHash(name.data(), static_cast<int>(name.size()));
  // Linear probing; masking with kSlots - 1 works as a modulo because kSlots is a power of two. A
  // slot with no handler is empty.
  for (uint32_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
    Slot& slot = slots_[i];
    if (slot.handler == nullptr) {
      slot = {hash, name, handler};
      names_.push_back(name);
      return;
    }
    if (slot.hash == hash && slot.name == name) {
      duplicates_.push_back(name);
      return;
    }
  }
}

const CommandRegistry::Slot* CommandRegistry::FindSlot(const char* name, int length, uint32_t hash) const {
  for (uint32_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
    const Slot& slot = slots_[i];
    // Nothing is ever removed, so the first empty slot ends every probe chain for this hash.
    if (slot.handler == nullptr) return nullptr;
    // The stored hash and the length are compared before the bytes, so most mismatches cost no
    // byte comparison.
    if (slot.hash == hash && slot.name.size() == static_cast<size_t>(length) &&
        std::char_traits<char>::compare(slot.name.data(), name, static_cast<size_t>(length)) == 0) {
      return &slot;
    }
  }
}

CommandHandler CommandRegistry::Find(const char* name, int length, uint32_t hash) const {
  const Slot* slot = FindSlot(name, length, hash);
  return slot != nullptr ? slot->handler : nullptr;
}

CommandHandler CommandRegistry::Find(std::string_view name) const {
  return Find(name.data(), static_cast<int>(name.size()), TokenHash(name.data(), static_cast<int>(name.size())));
}

CommandHandler AliasedCommand(const Engine& e, std::string_view name) {
  const auto& aliases = e.compat.command_aliases;
  if (aliases.empty()) return nullptr;
  // The profile reader refuses cycles and aliases that end nowhere; the bound only guards
  // settings made by hand.
  for (size_t steps = 0; steps <= aliases.size(); ++steps) {
    auto alias = aliases.find(name);
    // A name that is not itself an alias gives null at step 0, even when it is a built-in command.
    if (alias == aliases.end()) return steps == 0 ? nullptr : CommandsOf(e).Find(name);
    name = alias->second;
  }
  return nullptr;
}

namespace {

// The lenient reader's answer to a word no command has: in the definition block the statement
// is skipped; in the game the line is shown as text (translated games have text lines that
// begin with a letter). False when the fault is not tolerated.
bool TolerateUnknownCommand(Engine& e) {
  ScriptState& s = e.script;
  int start = s.pos;
  while (start > 0 && (s.At(start - 1) == ' ' || s.At(start - 1) == '\t')) --start;
  start -= e.exec.token_length;
  if (start < 0 || !TolerateAt(e, start, tolerated::kUnknownCommand)) return false;
  if (e.exec.pass == Pass::kDefine) {
    while (s.Cur() != '\n' && s.Cur() != 0) ++s.pos;
    return true;
  }
  // Step compares this start with the position, sends the statement to the text-line reader
  // instead of running it as a command, and reads the word as text.
  e.dialect.text_statement_at = start;
  s.pos = start;
  return true;
}

}  // namespace

void DispatchCommand(Engine& e) {
  if (e.req.reset_pending) {
    RestartGame(e);
    return;
  }
  const char* name = e.exec.token;
  int length = e.exec.token_length;
  uint32_t hash = e.exec.token_hash;
  // The leading "_" is dropped and the hash is recomputed, since ReadToken's hash included it.
  if (name[0] == '_') {
    // "_name" always runs the built-in command, even when the script defined its own.
    ++name;
    --length;
    hash = TokenHash(name, length);
  } else if (!e.user_commands.names.empty() &&
             e.user_commands.Contains(std::string_view(name, static_cast<size_t>(length)))) {
    // A user command is called like gosub: the position behind its name is pushed, and a full
    // stack is a script error.
    if (e.stack.depth >= kCallStackSize) ScriptError(e, msg::kTitleStackError, msg::kMsgDefsubOverflow);
    e.stack.slots[static_cast<size_t>(e.stack.depth++)] = e.script.pos;
    GotoLabel(e, std::string_view(name, static_cast<size_t>(length)));
    return;
  }
  // Built-in commands come first, then profile aliases, voice short-hands and the lenient reader.
  // Only a name none of these takes is reported.
  if (CommandHandler handler = CommandsOf(e).Find(name, length, hash)) {
    handler(e);
    return;
  }
  std::string_view n(name, static_cast<size_t>(length));
  if (CommandHandler handler = AliasedCommand(e, n)) {
    handler(e);
    return;
  }
  if (RunVoiceShorthand(e, n)) return;
  if (TolerateUnknownCommand(e)) return;
  ScriptError(e, msg::kTitleSyntaxError, FormatMessage(msg::kMsgUnknownCommand, {n}));
}

}  // namespace kv
