// The one CSV file a script may have open.
#pragma once

namespace kv {

struct Engine;

struct CsvState {};

// Closes the open CSV file, if any (deleting it when it was a temporary copy).
void CloseCsvFile(Engine& e);

}  // namespace kv
