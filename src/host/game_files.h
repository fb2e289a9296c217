// Game files by the names scripts use. Scripts name files the Windows way ("img\Title.JPG");
// the resolver maps "\" to "/" and matches each component without regard to ASCII case, and
// also matches a Shift_JIS name against a stored UTF-8 name. When several stored names differ
// only by case, the first in byte order that leads to an existing file wins, so a game resolves
// the same way every run.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/compat.h"
#include "platform/file_system.h"

namespace kv {

class GameFiles {
 public:
  // `writable` receives files the engine writes (saves, global data); it may be the game
  // folder itself, and defaults to it.
  explicit GameFiles(FileSystem& game, FileSystem* writable = nullptr);

  // The stored path of a game file, or nullopt when there is none. Names that climb out of
  // the game folder ("..") or are absolute never resolve.
  std::optional<std::string> Resolve(std::string_view script_name);
  bool Exists(std::string_view script_name) { return Resolve(script_name).has_value(); }
  std::optional<std::string> Read(std::string_view script_name);
  // The file for reading in place (archives); null when there is none.
  std::shared_ptr<const FileView> Map(std::string_view script_name);
  std::optional<uint64_t> Size(std::string_view script_name);

  // Files the engine itself writes; they are looked for in the writable folder first.
  std::optional<std::string> ReadWritable(std::string_view name);
  bool WriteWritable(std::string_view name, std::string_view data);
  bool RemoveWritable(std::string_view name);
  // Adds to the end of a file of the writable folder (a log), creating it when missing.
  bool AppendWritable(std::string_view name, std::string_view data);
  // The modification time of a file the engine wrote (writable folder first, then the game's).
  std::optional<FileTime> WritableModifiedTime(std::string_view name);

  // The game's character set, for the double-byte characters of names (Shift_JIS by default).
  void SetEncoding(TextEncoding encoding) {
    encoding_ = encoding;
    Invalidate();
  }

  FileSystem& game() { return game_; }
  FileSystem& writable() { return *writable_; }
  // Forgets cached folder listings (after the engine or a test changed the folder).
  void Invalidate() {
    folders_.clear();
    writable_folders_.clear();
  }

 private:
  // Lower-case name -> stored names that match it, in byte order.
  using FolderIndex = std::unordered_map<std::string, std::vector<std::string>>;
  const FolderIndex* Index(FileSystem& fs, const std::string& folder);
  std::optional<std::string> ResolveIn(FileSystem& fs, std::string_view script_name);
  // The writable folder's path for a script name (`is_new` when no file has it yet); none when
  // the name is not one a script may write.
  std::optional<std::string> WritablePath(std::string_view name, bool& is_new);
  std::optional<std::string> ResolveFrom(FileSystem& fs, const std::string& folder,
                                         const std::vector<std::string>& parts, size_t next);

  FileSystem& game_;
  FileSystem* writable_;
  TextEncoding encoding_ = TextEncoding::kShiftJis;
  std::unordered_map<std::string, std::optional<FolderIndex>> folders_;
  std::unordered_map<std::string, std::optional<FolderIndex>> writable_folders_;
};

// Splits a Windows-style name into its components at "\" and "/", stepping over the trail
// bytes of double-byte characters (0x5C can be one). Empty and "." components are dropped;
// nullopt when a component is ".." or the name is absolute ("C:...").
std::optional<std::vector<std::string>> SplitScriptPath(std::string_view name,
                                                        TextEncoding encoding = TextEncoding::kShiftJis);

}  // namespace kv
