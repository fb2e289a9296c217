// kvtool: the archive and script tool for game authors.
//
//   kvtool archive create [--skip N] [--store EXT,...] [--keep-case] OUT.kva FILE|FOLDER...
//   kvtool archive list [--skip N] ARCHIVE
//   kvtool archive extract [--skip N] ARCHIVE [NAME...] -o DIR
//   kvtool script scramble|unscramble [--key dat|zat] IN OUT
//
// It reads and writes archives with the engine's own reader and codecs, so what it lists and
// extracts is what the engine finds and decodes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/bmp24.h"
#include "archive/kva_format.h"
#include "archive/lzss.h"
#include "archive/pack.h"
#include "archive/spb.h"
#include "common/sjis.h"
#include "host/game_files.h"
#include "script/loader.h"

namespace fs = std::filesystem;

namespace {

// Exit statuses: kOk when the command did all its work, kFailed when it ran but some file or entry
// failed, kUsage when the command line itself was wrong.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Printed to stderr by Usage and to stdout when main is asked for --help.
const char* const kUsageText =
    "usage:\n"
    "  kvtool archive create [--skip N] [--store EXT,...] [--keep-case] OUT.kva FILE|FOLDER...\n"
    "      Packs files (folders: every file below them) into a KVA archive. Entry names are the\n"
    "      paths as given, relative, with \"\\\" separators, in Shift_JIS and (unless --keep-case)\n"
    "      lower case. 24-bit BMP pictures are stored as SPB or LZSS, other files as LZSS when\n"
    "      that is smaller; extensions given with --store (and jpg) are stored unchanged.\n"
    "      --skip N writes N (1-3) leading bytes, for games that use kv2 (1), kv3 (2) or both (3).\n"
    "  kvtool archive list [--skip N] ARCHIVE\n"
    "  kvtool archive extract [--skip N] ARCHIVE [NAME...] -o DIR\n"
    "      Writes every entry (or the named ones) below DIR; SPB pictures become 24-bit BMP files.\n"
    "  kvtool script scramble|unscramble [--key dat|zat] IN OUT\n"
    "      Converts between a plain script and kvscript.dat / kvscript.zat; the key follows the\n"
    "      scrambled file's name unless --key says otherwise.\n";

// Prints the problem (when given) as one "kvtool:" line, then the whole usage text, all on stderr;
// returning kUsage lets callers write `return Usage(...)`.
int Usage(const std::string& problem = {}) {
  if (!problem.empty()) std::fprintf(stderr, "kvtool: %s\n", problem.c_str());
  std::fputs(kUsageText, stderr);
  return kUsage;
}

// Reports one failure on stderr and gives kFailed, so a command can end with `return Fail(...)`.
int Fail(const std::string& message) {
  std::fprintf(stderr, "kvtool: %s\n", message.c_str());
  return kFailed;
}

// Reads the whole file. nullopt when it cannot be opened or a read error sets badbit; an empty
// file gives an empty vector, not nullopt.
std::optional<std::vector<uint8_t>> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

// Creates or truncates the file; close() flushes before the stream's state is tested, so a failed
// final flush also returns false.
bool WriteBytes(const fs::path& path, std::span<const uint8_t> data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  return static_cast<bool>(out);
}

// Options shared by the archive commands.
struct ArchiveArgs {
  // Count of leading bytes before the archive data; the parser allows only 0 to 3, and the same
  // value goes to BuildKva, ParseKvaIndex and EntryBytes.
  uint32_t skip = 0;
  bool keep_case = false;
  // Its stored_extensions list is filled by --store and read by PackFile for every file.
  kv::PackOptions pack;
  // Empty means -o was not given; only extract requires it.
  std::string out_dir;
  // Non-option arguments in order: for create OUT then the inputs, for list the archive, for
  // extract the archive then the names wanted.
  std::vector<std::string> positional;
};

// One pass over the arguments, so options and positional arguments may be mixed in any order. On a
// bad option it sets `problem` and returns nullopt; a lone "-" counts as positional because only
// arguments longer than one character are options.
std::optional<ArchiveArgs> ParseArchiveArgs(const std::vector<std::string>& args, std::string& problem) {
  ArchiveArgs out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option by advancing `i`, so the main loop skips it; an option
    // as the last argument has no value and fails.
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        problem = a + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    if (a == "--skip") {
      const std::string* v = value();
      if (v == nullptr) return std::nullopt;
      // Exact string comparison, so "01" or "4" are rejected; the single digit then becomes its
      // number.
      if (*v != "0" && *v != "1" && *v != "2" && *v != "3") {
        problem = "--skip takes 0, 1, 2 or 3";
        return std::nullopt;
      }
      out.skip = static_cast<uint32_t>((*v)[0] - '0');
    } else if (a == "--store") {
      const std::string* v = value();
      if (v == nullptr) return std::nullopt;
      // Splits the list on commas. Example: ".ogg,,WAV," gives "ogg", nothing, "WAV" and a
      // trailing empty piece; empty pieces are dropped, and the loop condition `start <= size` is
      // what lets the piece after a trailing comma be looked at and end the loop.
      size_t start = 0;
      while (start <= v->size()) {
        size_t comma = v->find(',', start);
        std::string ext = v->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
        // Each extension goes through kv::LowerExtension on a made-up name "x.EXT", so it ends up
        // in the same form that function gives for real file names.
        if (!ext.empty()) out.pack.stored_extensions.push_back(kv::LowerExtension("x." + ext));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (a == "--keep-case") {
      out.keep_case = true;
    } else if (a == "-o") {
      const std::string* v = value();
      if (v == nullptr) return std::nullopt;
      out.out_dir = *v;
    } else if (a.size() > 1 && a[0] == '-') {
      problem = "unknown option " + a;
      return std::nullopt;
    } else {
      out.positional.push_back(a);
    }
  }
  return out;
}

// The archive name of a file given on the command line: its relative path with "\"
// separators in Shift_JIS; nullopt (and `problem`) when it cannot be one.
std::optional<std::string> EntryName(const std::string& path, bool keep_case, std::string& problem) {
  // A round trip through Shift_JIS that does not give back the original path means some character
  // was lost in the conversion.
  const std::string sjis_path = kv::Utf8ToSjis(path);
  if (kv::SjisToUtf8(sjis_path) != path) {
    problem = path + ": the name has characters that Shift_JIS cannot hold";
    return std::nullopt;
  }
  // nullopt here is reported as a path that is absolute or climbs with "..", which the archive
  // names cannot express.
  auto parts = kv::SplitScriptPath(sjis_path);
  if (!parts) {
    problem = path + ": names in an archive are relative paths without \"..\" (run kvtool in the game folder)";
    return std::nullopt;
  }
  std::string sjis;
  // Joins the parts with "\" and nothing before the first, e.g. parts "bgm" and "a.ogg" give
  // "bgm\a.ogg".
  for (const auto& p : *parts) sjis += (sjis.empty() ? "" : "\\") + p;
  // Lower case, so that the engine finds the name also before the game starts (its scan of
  // the archives compares stored names as they are).
  if (!keep_case) sjis = kv::SjisAsciiLower(sjis);
  // The limit applies to the Shift_JIS bytes after lowering, not to the UTF-8 path.
  if (sjis.size() > kv::kMaxEntryNameBytes) {
    problem = path + ": the name is longer than 255 bytes";
    return std::nullopt;
  }
  return sjis;
}

// Collects the input files, names each, rejects clashing names, reads and packs them, builds the
// whole archive in memory and only then writes OUT, so any earlier failure leaves the output file
// untouched.
int ArchiveCreate(const ArchiveArgs& args) {
  if (args.positional.size() < 2) return Usage("archive create needs OUT.kva and at least one file");
  const std::string& out_path = args.positional[0];
  // Files in the order given; a folder contributes its files in name order.
  std::vector<std::string> files;
  std::error_code canonical_ec;
  // weakly_canonical also works when OUT does not exist yet; each found file is compared with this
  // form.
  const fs::path out_canonical = fs::weakly_canonical(out_path, canonical_ec);
  for (size_t i = 1; i < args.positional.size(); ++i) {
    const std::string& p = args.positional[i];
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      std::vector<std::string> found;
      // Iterates with an error_code instead of exceptions; the first error stops the walk and
      // fails the command.
      for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        // An archive written into the folder it packs is not packed into the next one.
        if (it->is_regular_file(ec) && fs::weakly_canonical(it->path(), ec) != out_canonical) {
          found.push_back(it->path().generic_string());
        }
      }
      if (ec) return Fail(p + ": " + ec.message());
      // Byte order of the generic paths, so a folder's files come out in the same order whatever
      // order the file system lists them in.
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(p, ec)) {
      files.push_back(p);
    } else {
      return Fail(p + ": no such file or folder");
    }
  }
  std::vector<kv::KvaEntryToWrite> entries;
  // Keyed by NormalizeResourceName, the form the engine compares, so two files whose names differ
  // only in what that normalisation erases are caught here rather than one hiding the other in the
  // archive.
  std::map<std::string, std::string> names;  // normalised name -> the file that has it
  uint64_t total_in = 0;
  for (const std::string& file : files) {
    std::string problem;
    auto name = EntryName(file, args.keep_case, problem);
    if (!name) return Fail(problem);
    auto [it, fresh] = names.emplace(kv::NormalizeResourceName(*name), file);
    if (!fresh) return Fail(file + " and " + it->second + " have the same name in the archive");
    auto data = ReadBytes(file);
    if (!data) return Fail(file + ": cannot be read");
    // Files above 4 GiB are rejected because the index lengths are 32-bit values (listed with %u).
    if (data->size() > UINT32_MAX) return Fail(file + ": larger than 4 GiB");
    total_in += data->size();
    // PackFile picks the storage method for this file from the options (stored, SPB or LZSS).
    entries.push_back(kv::PackFile(*name, *data, args.pack));
  }
  std::vector<uint8_t> archive;
  std::string error;
  // BuildKva lays out the index and data with `skip` leading bytes, or fills `error` and returns
  // false.
  if (!kv::BuildKva(entries, args.skip, archive, error)) return Fail(error);
  if (!WriteBytes(out_path, archive)) return Fail(out_path + ": cannot be written");
  std::printf("%zu entries, %llu bytes in, %zu bytes written to %s\n", entries.size(),
              static_cast<unsigned long long>(total_in), archive.size(), out_path.c_str());
  return kOk;
}

// Names the compression codes that EntryContents decodes: 0, 1 and 2; any other code is "unknown".
const char* MethodName(uint8_t code) {
  switch (code) {
    case 0: return "stored";
    case 1: return "spb";
    case 2: return "lzss";
    default: return "unknown";
  }
}

// Keeps the file's bytes next to the index because each entry's offset points into those bytes.
struct OpenedArchive {
  std::vector<uint8_t> bytes;
  kv::ParsedArchive index;
};

std::optional<OpenedArchive> OpenArchive(const std::string& path, uint32_t skip, std::string& problem) {
  OpenedArchive a;
  auto data = ReadBytes(path);
  if (!data) {
    problem = path + ": cannot be read";
    return std::nullopt;
  }
  a.bytes = std::move(*data);
  // No failure case here: a damaged index still yields the entries read before the damage, with
  // `damaged` set, and the callers report that after using them.
  a.index = kv::ParseKvaIndex(a.bytes, skip);
  return a;
}

// Prints every entry that could be read, then fails if the index was damaged, so a damaged archive
// still lists its good part.
int ArchiveList(const ArchiveArgs& args) {
  if (args.positional.size() != 1) return Usage("archive list needs one ARCHIVE");
  std::string problem;
  auto a = OpenArchive(args.positional[0], args.skip, problem);
  if (!a) return Fail(problem);
  std::printf("%-8s %12s %12s %12s  %s\n", "method", "stored", "unpacked", "offset", "name");
  for (const auto& e : a->index.entries) {
    std::printf("%-8s %12u %12u %12llu  %s\n", MethodName(e.compression), e.stored_length, e.unpacked_length,
                static_cast<unsigned long long>(e.offset), kv::SjisToUtf8(e.name).c_str());
  }
  if (a->index.damaged)
    return Fail("the index is damaged after " + std::to_string(a->index.entries.size()) + " entries");
  return kOk;
}

// The decoded contents of an entry as a file: stored and LZSS entries as the engine extracts
// them, SPB pictures as 24-bit BMP files. nullopt for a picture that does not decode.
std::optional<std::vector<uint8_t>> EntryContents(const OpenedArchive& a, uint32_t skip, const kv::RawEntry& e) {
  std::span<const uint8_t> file(a.bytes);
  switch (e.compression) {
    case 0: {
      // A stored entry is the unpacked_length bytes at its offset, copied out.
      auto data = kv::EntryBytes(file, skip, e.offset, e.unpacked_length);
      return std::vector<uint8_t>(data.begin(), data.end());
    }
    case 1: {
      // UINT64_MAX asks for everything from the offset to the end of the file; the SPB decoder is
      // left to find where the picture ends.
      auto picture = kv::SpbDecode(kv::EntryBytes(file, skip, e.offset, UINT64_MAX));
      if (!picture) return std::nullopt;
      return kv::WriteBmp24(*picture);
    }
    case 2: {
      // A fresh ring per entry: well-formed entries never read what an earlier decode left.
      kv::LzssRing ring;
      // Both lengths go to the decoder: the compressed bytes to read and the size the output must
      // reach.
      return kv::LzssDecodeAll(kv::EntryBytes(file, skip, e.offset, UINT64_MAX), e.stored_length, ring,
                               e.unpacked_length);
    }
    default: return std::nullopt;
  }
}

// Keeps going after a bad entry: each failure is reported and turns the final status into kFailed,
// while the other entries are still written.
int ArchiveExtract(const ArchiveArgs& args) {
  if (args.positional.empty()) return Usage("archive extract needs an ARCHIVE");
  if (args.out_dir.empty()) return Usage("archive extract needs -o DIR");
  std::string problem;
  auto a = OpenArchive(args.positional[0], args.skip, problem);
  if (!a) return Fail(problem);
  // Names asked for, compared the way the engine's index compares them.
  std::map<std::string, bool> wanted;
  for (size_t i = 1; i < args.positional.size(); ++i) {
    wanted.emplace(kv::NormalizeResourceName(kv::Utf8ToSjis(args.positional[i])), false);
  }
  int status = kOk;
  size_t written = 0;
  std::set<std::string> done;  // the first entry of a name is the one the engine uses
  for (const auto& e : a->index.entries) {
    const std::string key = kv::NormalizeResourceName(e.name);
    if (!wanted.empty()) {
      auto it = wanted.find(key);
      if (it == wanted.end()) continue;
      it->second = true;
    }
    // A later entry with an already written name is skipped, also when it was asked for by name.
    if (!done.insert(key).second) continue;
    const std::string shown = kv::SjisToUtf8(e.name);
    // Names in an archive come from whoever made it: one that climbs out of DIR or is
    // absolute is not written anywhere.
    auto parts = kv::SplitScriptPath(e.name);
    if (!parts) {
      std::fprintf(stderr, "kvtool: %s: skipped, the name leaves the output folder\n", shown.c_str());
      status = kFailed;
      continue;
    }
    auto contents = EntryContents(*a, args.skip, e);
    if (!contents) {
      std::fprintf(stderr, "kvtool: %s: skipped, %s entry cannot be decoded\n", shown.c_str(),
                   MethodName(e.compression));
      status = kFailed;
      continue;
    }
    fs::path target = args.out_dir;
    // Each Shift_JIS part becomes a UTF-8 path component below DIR, so a name like "bgm\a.ogg"
    // lands in DIR/bgm/a.ogg.
    for (const auto& p : *parts) target /= kv::SjisToUtf8(p);
    std::error_code ec;
    // Errors go into `ec` and make this entry fail instead of throwing.
    fs::create_directories(target.parent_path(), ec);
    if (ec || !WriteBytes(target, *contents)) {
      std::fprintf(stderr, "kvtool: %s: cannot be written\n", target.c_str());
      status = kFailed;
      continue;
    }
    ++written;
  }
  // Only filled when names were given; with none, every entry counts as wanted.
  for (const auto& [name, found] : wanted) {
    if (!found) {
      std::fprintf(stderr, "kvtool: %s: not in the archive\n", kv::SjisToUtf8(name).c_str());
      status = kFailed;
    }
  }
  if (a->index.damaged) {
    std::fprintf(stderr, "kvtool: the index is damaged after %zu entries\n", a->index.entries.size());
    status = kFailed;
  }
  std::printf("%zu files written to %s\n", written, args.out_dir.c_str());
  return status;
}

// --key may come anywhere; the rest must be exactly the verb, IN and OUT.
int Script(const std::vector<std::string>& args) {
  std::optional<uint8_t> key;
  std::vector<std::string> pos;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--key") {
      if (i + 1 >= args.size()) return Usage("--key needs dat or zat");
      const std::string& k = args[++i];
      if (k == "dat")
        key = kv::kScrambleKeyDat;
      else if (k == "zat")
        key = kv::kScrambleKeyZat;
      else
        return Usage("--key takes dat or zat");
    } else {
      pos.push_back(args[i]);
    }
  }
  if (pos.size() != 3 || (pos[0] != "scramble" && pos[0] != "unscramble")) {
    return Usage("script needs scramble or unscramble, IN and OUT");
  }
  const std::string& in = pos[1];
  const std::string& out = pos[2];
  if (!key) {
    // The key follows the scrambled side: OUT when scrambling, IN when unscrambling, e.g.
    // "unscramble KVSCRIPT.ZAT plain.txt" takes the zat key.
    std::string scrambled = fs::path(pos[0] == "scramble" ? out : in).filename().string();
    // Lowers ASCII letters only, so the comparison ignores only their case.
    for (char& c : scrambled) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (scrambled == "kvscript.dat")
      key = kv::kScrambleKeyDat;
    else if (scrambled == "kvscript.zat")
      key = kv::kScrambleKeyZat;
    else
      return Usage("the scrambled file is not kvscript.dat or kvscript.zat; say which key with --key");
  }
  auto data = ReadBytes(in);
  if (!data) return Fail(in + ": cannot be read");
  std::string text(data->begin(), data->end());
  // The same call serves both verbs; the verb only decides which file's name chooses the key.
  kv::ScrambleBytes(text, *key);
  if (!WriteBytes(out, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) {
    return Fail(out + ": cannot be written");
  }
  return kOk;
}

}  // namespace

// Bare "kvtool" prints usage to stderr with kUsage; --help or -h prints it to stdout with kOk. The
// archive options are parsed before the verb is checked, so a bad option is reported even under an
// unknown verb.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h")
    return args.empty() ? Usage() : (std::fputs(kUsageText, stdout), kOk);
  if (args[0] == "script") return Script(std::vector<std::string>(args.begin() + 1, args.end()));
  if (args[0] != "archive" || args.size() < 2) return Usage();
  const std::string verb = args[1];
  std::string problem;
  auto parsed = ParseArchiveArgs(std::vector<std::string>(args.begin() + 2, args.end()), problem);
  if (!parsed) return Usage(problem);
  if (verb == "create") return ArchiveCreate(*parsed);
  if (verb == "list") return ArchiveList(*parsed);
  if (verb == "extract") return ArchiveExtract(*parsed);
  return Usage("unknown archive command " + verb);
}
