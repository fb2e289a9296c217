// Picture, archive and sound plug-ins.
#include "resources/decoder_plugins.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/engine.h"
#include "kestrovan/decoder_plugin.h"
#include "platform/file_system.h"
#include "plugin/plugin_host.h"
#include "resources/resource_name.h"

namespace kv {

namespace {

constexpr int64_t kMaxPluginPictureBytes = int64_t{256} << 20;

// The records have the Windows layouts plug-in authors port from.
static_assert(sizeof(KvanBitmapInfoHeader) == 40);
static_assert(offsetof(KvanFileInfo, position) == 8 && sizeof(KvanFileInfo) == 428);

// A path a plug-in can open for a game file: the file itself when the game folder is on disk,
// else a copy of its bytes in the temporary folder, removed again when this goes away.
class PluginInputFile {
 public:
  PluginInputFile(Engine& e, std::string_view name, const std::optional<std::string>& bytes) {
    if (auto stored = e.files.Resolve(name)) {
      if (auto native = e.files.game().NativePath(*stored)) {
        path_ = native->string();
        return;
      }
    }
    std::optional<std::string> read;
    if (!bytes) read = e.files.Read(name);
    const std::optional<std::string>& data = bytes ? bytes : read;
    if (!data) return;
    // The copy keeps the file's own name (and so its extension) after a unique prefix.
    const std::filesystem::path copy =
        e.platform.TempFolder() /
        ("plugin-input-" + std::to_string(++e.plugins->temp_files) + "-" + std::string(LastComponent(name)));
    if (!WriteTemporaryFile(copy, *data)) return;
    path_ = copy.string();
    copy_ = copy;
  }
  ~PluginInputFile() {
    std::error_code ec;
    if (!copy_.empty()) std::filesystem::remove(copy_, ec);
  }
  PluginInputFile(const PluginInputFile&) = delete;
  PluginInputFile& operator=(const PluginInputFile&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path copy_;
};

// The blocks GetPicture hands over, freed whatever the result.
struct PictureBlocks {
  void* info = nullptr;
  void* bits = nullptr;
  ~PictureBlocks() {
    std::free(info);
    std::free(bits);
  }
};

void PutU16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void PutU32(std::string& s, uint32_t v) {
  PutU16(s, v & 0xFFFF);
  PutU16(s, v >> 16);
}

// The plug-in's header, palette and rows as a BMP file, for the BMP decoder, which checks every
// field against the data (and the picture's size against the loader's limits) before it
// allocates.
std::optional<std::string> PluginPictureAsBmp(const PictureBlocks& blocks) {
  if (blocks.info == nullptr || blocks.bits == nullptr) return std::nullopt;
  KvanBitmapInfoHeader header;
  std::memcpy(&header, blocks.info, sizeof header);
  const int64_t width = header.width;
  const int64_t height = header.height < 0 ? -int64_t{header.height} : int64_t{header.height};
  const int bits = header.bit_count;
  if (width <= 0 || height <= 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  if (header.compression != 0) return std::nullopt;
  uint32_t palette = header.colours_used;
  if (bits <= 8 && (palette == 0 || palette > (1u << bits))) palette = 1u << bits;
  if (bits > 8) palette = 0;
  const int64_t stride = (width * bits + 31) / 32 * 4;
  const int64_t image = stride * height;
  if (image > kMaxPluginPictureBytes) return std::nullopt;

  std::string file;
  const uint32_t pixel_offset = 14 + 40 + palette * 4;
  file.reserve(pixel_offset + static_cast<size_t>(image));
  file += "BM";
  PutU32(file, pixel_offset + static_cast<uint32_t>(image));
  PutU32(file, 0);
  PutU32(file, pixel_offset);
  header.size = 40;
  header.image_size = static_cast<uint32_t>(image);
  header.colours_used = palette;
  file.append(reinterpret_cast<const char*>(&header), sizeof header);
  file.append(static_cast<const char*>(blocks.info) + sizeof header, palette * 4);
  file.append(static_cast<const char*>(blocks.bits), static_cast<size_t>(image));
  return file;
}

std::optional<std::string> CallGetPicture(Engine& e, std::string_view library, const char* source, long length,
                                          unsigned flag) {
  auto get_picture = reinterpret_cast<KvanGetPictureFn>(e.libraries.Function(e, library, "GetPicture"));
  if (get_picture == nullptr) return std::nullopt;
  PictureBlocks blocks;
  const int result =
      CallPlugin(e, [&] { return get_picture(source, length, flag, &blocks.info, &blocks.bits, nullptr, 0); });
  if (result != 0) return std::nullopt;
  return PluginPictureAsBmp(blocks);
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

// The file an unpacker wrote into its (fresh) folder: the one named like the resource without
// regard to case (Windows unpackers write the name as stored in the archive, which may differ in
// case from the name the script asked for), else the only file there.
std::optional<std::filesystem::path> WrittenFile(const std::filesystem::path& folder, std::string_view own) {
  const std::string wanted = AsciiLower(own);
  std::optional<std::filesystem::path> only;
  int files = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    if (AsciiLower(entry.path().filename().string()) == wanted) return entry.path();
    ++files;
    only = entry.path();
  }
  if (files == 1) return only;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PluginForExtension(std::span<const std::string> list, std::string_view extension) {
  if (extension.empty()) return std::nullopt;
  for (const std::string& registration : list) {
    const size_t bar = registration.find('|');
    if (bar == std::string::npos) continue;
    if (std::string_view(registration).substr(bar + 1) == extension) return registration.substr(0, bar);
  }
  return std::nullopt;
}

std::optional<std::string> PictureFileWithPlugin(Engine& e, std::string_view library, std::string_view name,
                                                 const std::optional<std::string>& bytes) {
  if (e.libraries.Function(e, library, "GetPicture") == nullptr) return std::nullopt;
  PluginInputFile input(e, name, bytes);
  if (!input.ok()) return std::nullopt;
  return CallGetPicture(e, library, input.path().c_str(), 0, KVAN_PICTURE_FILE);
}

std::optional<std::string> ArchivedPictureWithPlugin(Engine& e, std::string_view library,
                                                     std::span<const uint8_t> stored) {
  return CallGetPicture(e, library, reinterpret_cast<const char*>(stored.data()), static_cast<long>(stored.size()),
                        KVAN_PICTURE_ARCHIVE);
}

std::optional<std::vector<uint8_t>> FetchWithArchivePlugin(Engine& e, std::string_view archive,
                                                           std::string_view library, const std::string& name) {
  auto info_fn = reinterpret_cast<KvanGetFileInfoFn>(e.libraries.Function(e, library, "GetFileInfo"));
  auto file_fn = reinterpret_cast<KvanGetFileFn>(e.libraries.Function(e, library, "GetFile"));
  if (info_fn == nullptr || file_fn == nullptr) return std::nullopt;
  const std::string_view own = LastComponent(name);
  if (own.empty() || own == "." || own == "..") return std::nullopt;
  PluginInputFile archive_file(e, archive, std::nullopt);
  if (!archive_file.ok()) return std::nullopt;

  KvanFileInfo info{};
  const int found = CallPlugin(
      e, [&] { return info_fn(archive_file.path().c_str(), 0, name.c_str(), KVAN_ARCHIVE_IGNORE_CASE, &info); });
  if (found != 0 || info.position == 0) return std::nullopt;

  // The plug-in writes into a folder of its own, so that a file of the same name left by
  // another extraction is never taken for its output.
  const std::filesystem::path folder =
      e.platform.TempFolder() / ("plugin-output-" + std::to_string(++e.plugins->temp_files));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::nullopt;
  const std::string folder_text = folder.string() + "/";
  const int written = CallPlugin(e, [&] {
    return file_fn(archive_file.path().c_str(), static_cast<long>(info.position), folder_text.c_str(), 0, nullptr, 0);
  });
  std::optional<std::vector<uint8_t>> bytes;
  if (written == 0) {
    if (auto output = WrittenFile(folder, own)) {
      if (auto taken = TakeTemporaryFile(*output)) bytes.emplace(taken->begin(), taken->end());
    }
  }
  std::filesystem::remove_all(folder, ec);
  return bytes;
}

std::optional<std::string> ConvertSoundWithPlugin(Engine& e, std::string_view library, std::string_view name,
                                                  const std::optional<std::string>& bytes,
                                                  std::string_view output_name) {
  auto expand = reinterpret_cast<KvanExpandFn>(e.libraries.Function(e, library, "expand"));
  if (expand == nullptr) return std::nullopt;
  PluginInputFile input(e, name, bytes);
  if (!input.ok()) return std::nullopt;
  const std::filesystem::path output = e.platform.TempFolder() / std::string(output_name);
  std::error_code ec;
  std::filesystem::remove(output, ec);  // an earlier conversion is not this one's result
  const std::string output_text = output.string();
  const int result =
      CallPlugin(e, [&] { return expand(input.path().c_str(), input.path().c_str(), output_text.c_str()); });
  auto converted = TakeTemporaryFile(output);
  if (result != 0 || !converted) return std::nullopt;
  return converted;
}

}  // namespace kv
