// The compatibility settings at start-up, and the event that records them.
#include "host/compat_settings.h"

#include "common/charset.h"
#include "host/engine.h"

namespace kv {

void ApplyCompatSettings(Engine& e) {
  const TextEncoding encoding = e.compat.encoding;
  e.platform.SetTextEncoding(encoding);
  e.files.SetEncoding(encoding);
  if (e.glyphs.encoding != encoding) e.glyphs.source.reset();  // made again for the new set
  e.glyphs.encoding = encoding;
}

void ReportProfileOnce(Engine& e) {
  if (e.host.profile_reported) return;
  e.host.profile_reported = true;
  const CompatSettings& c = e.compat;
  // Event strings are in the game's character set; paths and names from the profile are UTF-8.
  auto text = [&](std::string_view utf8) { return FromUtf8(c.encoding, utf8); };
  EventStrings files, commands, scripts, extensions, libraries;
  for (const std::string& f : c.profile_files) files.push_back(text(f));
  for (const auto& [alias, name] : c.command_aliases) commands.push_back(alias + "=" + name);
  for (const ScriptFileAlias& s : c.script_files)
    scripts.push_back(text(s.file) + (s.form == ScriptFileForm::kScrambled ? ":scrambled" : ":plain"));
  for (const std::string& x : c.archive_extensions) extensions.push_back(text(x));
  for (const auto& [from, to] : c.library_aliases) libraries.push_back(text(from) + "=" + text(to));
  e.platform.Observe({"profile",
                      {{"files", std::move(files)},
                       {"encoding", std::string(EncodingName(c.encoding))},
                       {"lenient", c.lenient},
                       {"single_byte_text", c.single_byte_text},
                       {"save_folder", text(c.save_folder)},
                       {"commands", std::move(commands)},
                       {"scripts", std::move(scripts)},
                       {"archive_extensions", std::move(extensions)},
                       {"libraries", std::move(libraries)}}});
}

}  // namespace kv
