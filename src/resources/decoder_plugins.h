// Calls into the decoder plug-ins the script registers: picture decoders (`spi`, GetPicture),
// archive unpackers (`arc`, GetFileInfo/GetFile) and sound converters (`soundpressplgin`,
// expand). Libraries come from the engine's one DllCache; a missing library or entry point is
// warned about there once and makes the call fail here, never the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct Engine;

// The library of the first registration "library|extension" of `list` whose extension equals
// `extension` (both lower-case); nullopt when none does.
std::optional<std::string> PluginForExtension(std::span<const std::string> list, std::string_view extension);

// GetPicture on a game file: the file `name` (a loose file of the game, or else `bytes`, the
// contents of a resource that is only in an archive). The picture comes back as the bytes of a
// BMP file for the picture decoder to check and read; nullopt when the plug-in gave none.
std::optional<std::string> PictureFileWithPlugin(Engine& e, std::string_view library, std::string_view name,
                                                 const std::optional<std::string>& bytes);

// GetPicture on an archive entry's stored bytes; the result as above.
std::optional<std::string> ArchivedPictureWithPlugin(Engine& e, std::string_view library,
                                                     std::span<const uint8_t> stored);

// An archive unpacker's copy of `name` ("\" separators) from the archive file of the `arc`
// registration "archive|library": its bytes, or nullopt when the archive, the library or the
// file is not there.
std::optional<std::vector<uint8_t>> FetchWithArchivePlugin(Engine& e, std::string_view archive,
                                                           std::string_view library, const std::string& name);

// A sound converter's output for the sound file `name` (a loose game file, or else `bytes`, an
// archived resource's contents): expand(source, source, destination) writes `output_name` in
// the temporary folder, whose bytes are returned (the file is removed). nullopt when the
// library or its entry is missing, the call fails or writes nothing.
std::optional<std::string> ConvertSoundWithPlugin(Engine& e, std::string_view library, std::string_view name,
                                                  const std::optional<std::string>& bytes,
                                                  std::string_view output_name);

}  // namespace kv
