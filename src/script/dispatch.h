// Command dispatch: user commands first, then the built-in table, then the voice short-hands.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "script/executor.h"

namespace kv {

struct Engine;

struct CommandEntry {
  std::string_view name;
  CommandHandler handler;
};

// Command families, one per source file; each lists the commands it implements.
std::span<const CommandEntry> ControlCommands();
std::span<const CommandEntry> DefineCommands();
std::span<const CommandEntry> VariableCommands();
std::span<const CommandEntry> StringCommands();
std::span<const CommandEntry> FileCommands();
std::span<const CommandEntry> CsvCommands();
std::span<const CommandEntry> SystemCommands();
std::span<const CommandEntry> PictureCommands();
std::span<const CommandEntry> SceneCommands();
std::span<const CommandEntry> ArchiveCommands();
std::span<const CommandEntry> TextCommands();
std::span<const CommandEntry> EnglishTextCommands();
std::span<const CommandEntry> InputCommands();
std::span<const CommandEntry> EffectCommands();
std::span<const CommandEntry> SoundCommands();
std::span<const CommandEntry> MusicCommands();
std::span<const CommandEntry> MediaCommands();
std::span<const CommandEntry> SelectionCommands();
std::span<const CommandEntry> BacklogCommands();
std::span<const CommandEntry> RightMenuCommands();
std::span<const CommandEntry> DialogCommands();
std::span<const CommandEntry> ButtonCommands();
std::span<const CommandEntry> ButtonWaitCommands();
std::span<const CommandEntry> StringSpriteCommands();
std::span<const CommandEntry> DrawCommands();
std::span<const CommandEntry> SaveCommands();
std::span<const CommandEntry> PersistCommands();
std::span<const CommandEntry> PluginCommands();
std::span<const CommandEntry> DebugCommands();
std::span<const CommandEntry> DialectCommands();
std::span<const CommandEntry> ExtendedSpriteCommands();

// Every command family, in registration order: the one list of the built-in vocabulary.
std::span<const std::span<const CommandEntry>> CommandFamilies();

// The voice short-hands ("v012", "dv012", "mv012"; in the sound family's file): plays the voice
// a command name stands for; false, with nothing done, when the name is no short-hand.
bool RunVoiceShorthand(Engine& e, std::string_view command);

// The command families' names, each mapped to its handler, with O(1) lookups by the hash
// ReadToken computes. A name no family registers is not found (DispatchCommand then tries the
// voice short-hands and reports an unknown command).
class CommandRegistry {
 public:
  // The registry of every family CommandFamilies() lists.
  static const CommandRegistry& Get();
  explicit CommandRegistry(std::span<const std::span<const CommandEntry>> families);

  CommandHandler Find(const char* name, int length, uint32_t hash) const;
  CommandHandler Find(std::string_view name) const;
  // Every registered name, in registration order.
  const std::vector<std::string_view>& names() const { return names_; }
  // Names that two families (or one family twice) register: a build fault that the engine
  // refuses to start with, since only one of the handlers could ever run.
  const std::vector<std::string_view>& duplicates() const { return duplicates_; }

  struct Slot {
    uint32_t hash = 0;
    std::string_view name;
    CommandHandler handler = nullptr;
  };
  const Slot* FindSlot(const char* name, int length, uint32_t hash) const;

 private:
  void Insert(std::string_view name, CommandHandler handler);
  static constexpr uint32_t kSlots = 2048;  // a power of two, well above twice the vocabulary
  std::vector<Slot> slots_;
  std::vector<std::string_view> names_;
  std::vector<std::string_view> duplicates_;
};

// The registry the engine dispatches through (e.exec.commands, or CommandRegistry::Get()).
const CommandRegistry& CommandsOf(const Engine& e);

// The built-in command that a compatibility profile's alias `name` stands for; null when the
// name is no alias.
CommandHandler AliasedCommand(const Engine& e, std::string_view name);

// Runs the command whose name ReadToken left in e.exec.token.
void DispatchCommand(Engine& e);

// The name of the command being run (for messages).
std::string_view CurrentCommandName(const Engine& e);

}  // namespace kv
