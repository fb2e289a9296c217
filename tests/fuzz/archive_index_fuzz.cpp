// Random bytes as an archive: its index read as a KVA and as a simple archive, then the same
// bytes as "arc.kva" of a game, looked up by scan and by index and every entry read and
// decoded. Nothing may read outside the file or allocate what the index merely claims.
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/kva_format.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "resources/resource_lookup.h"
#include "script/loader.h"
#include "script/script_error.h"

namespace {

void CheckInside(const kv::ParsedArchive& p, std::span<const uint8_t> file) {
  for (const auto& e : p.entries) {
    const auto* name = reinterpret_cast<const uint8_t*>(e.name.data());
    if (e.name.size() > kv::kMaxEntryNameBytes) __builtin_trap();
    if (!e.name.empty() && (name < file.data() || name + e.name.size() > file.data() + file.size())) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  const uint32_t leading = size > 0 ? data[0] % 4 : 0;
  kv::ParsedArchive kva = kv::ParseKvaIndex(file, leading);
  CheckInside(kva, file);
  CheckInside(kv::ParseSimpleArchive(file), file);

  kv::HeadlessPlatform platform;
  kv::MemoryFileSystem folder;
  folder.Put("arc.kva", std::string(reinterpret_cast<const char*>(data), size));
  kv::Engine engine(platform, folder);
  kv::SetScriptText(engine, "*define\ngame\n*start\nend\n");
  engine.archive.mode = true;
  engine.archive.one_leading = (leading & 1) != 0;
  engine.archive.two_leading = (leading & 2) != 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) kv::BuildArchiveIndex(engine);
    size_t tried = 0;
    for (const auto& e : kva.entries) {
      if (++tried > 16) break;
      const std::string name(e.name);
      auto hit = kv::ArchiveLookup(engine, name);
      // Once indexed, every entry is found by its own name, unless it holds a "/" (requests
      // turn theirs into "\").
      if (pass == 1 && !hit && !name.empty() && name.find('/') == std::string::npos) __builtin_trap();
      if (!hit) continue;
      try {
        kv::ReadResource(engine, name);
      } catch (const kv::ScriptErrorRaised&) {
        // SPB and unknown codes are not files
      }
      if (hit->compression == 1) {
        if (auto pic = kv::DecodeArchivedSpb(*hit)) {
          if (pic->pixels.size() != static_cast<size_t>(pic->stride) * static_cast<size_t>(pic->height))
            __builtin_trap();
        }
      } else if (hit->compression != 0) {
        auto out = kv::DecodeArchivedLzss(engine, *hit, uint64_t{hit->unpacked_length} + 20);
        if (out.size() > uint64_t{hit->unpacked_length} + 20) __builtin_trap();
      }
    }
  }
  return 0;
}
