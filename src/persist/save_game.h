// Save points, save files and loading them back.
#pragma once

#include <string>

namespace kv {

struct Engine;
struct SaveData;
class SaveIo;

// "save%d.dat" / "save%d.ss" of a slot, inside the save folder when one is set.
std::string SaveSlotPath(const Engine& e, int slot, const char* extension = "dat");

// Records the game state at the current script position as a save point's snapshot.
void TakeSavePoint(Engine& e);
// The executor's rule: in the game pass, on an empty page, while saving is allowed.
void MaybeTakeSavePoint(Engine& e);

// Writes the last save point (with the backlog and the resume position) to the slot's file.
// Returns false, with the command result 1, when the file could not be written whole; the
// previous file is then left as it was.
// `description` (savegame2) is appended as the trailer: '"', the text, '"', '*'.
bool SaveGame(Engine& e, int slot, const std::string* description = nullptr);

// Loads the slot's file and resumes the script there. False (nothing changed) when the file
// does not exist; a damaged file is a script error before anything changes.
bool LoadGame(Engine& e, int slot);

// A load chosen while the script waits (menu bar): carried out at the next statement, and
// the wait ends as it does for any load.
void RequestLoad(Engine& e, int slot);
// The executor's part: performs a requested load and forgets that a load happened.
void HandlePendingLoad(Engine& e);

// Moves every subsystem's saved fields between the engine and `d`, in one fixed order: into
// `d` when saving, back into the engine when loading.
void SyncSubsystems(Engine& e, SaveData& d, const SaveIo& io);
// After a load has put the fields back: cursors, the window picture, the scene's pictures and
// the button picture are loaded again, and the saved music starts again. `slot` names the
// screen copy a "*bgcpy" background comes from.
void RebuildAfterLoad(Engine& e, const SaveData& d, int slot);

}  // namespace kv
