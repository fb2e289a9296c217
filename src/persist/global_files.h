// The files that outlive one game: global variables ("gloval.sav"), read marks ("kidoku.dat"),
// environment settings ("envdata"), the file and label logs ("Kvanflog.dat", "Kvanllog.dat")
// and "config.txt".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct Engine;
class FileNameSet;

// Byte every log entry is combined with; a name never holds a 0 byte, so no stored byte is '"'.
constexpr uint8_t kLogKey = 0x22;
constexpr size_t kMaxLogEntryBytes = 511;

// A file of the save folder (or of the working folder when none is set).
std::string SaveFolderPath(const Engine& e, std::string_view name);

// Start of every definition block: the save folder from "envdata".
void LoadEnvironmentFolder(Engine& e);
// After the script is loaded: variables below the border cleared, the rest from "gloval.sav".
void LoadGlobals(Engine& e);
// After the definition block: the logs that are switched on, then the environment settings.
void LoadLogs(Engine& e);
void LoadEnvironment(Engine& e);
// `kidokuskip`: the read-mark bitmap, filled from "kidoku.dat".
void LoadReadMarks(Engine& e);
// Once at start-up: "config.txt".
void ReadConfigFile(Engine& e);

// Writes read marks, global variables, environment and logs (each when it applies).
void FlushPersistentData(Engine& e);

// The formats, for the writers above and for tests.
std::string EncodeGlobals(const Engine& e);
void DecodeGlobals(Engine& e, std::string_view file);
std::string EncodeEnvironment(const Engine& e);
std::string EncodeLog(const FileNameSet& log);
std::vector<std::string> DecodeLog(std::string_view file);

}  // namespace kv
