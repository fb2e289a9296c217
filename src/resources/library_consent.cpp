// The player's consent to a game's native libraries: asked through the platform, kept for the
// run by the library cache and, for "always", in the player's configuration folder.
#include "resources/library_consent.h"

#include "common/sha256.h"
#include "host/engine.h"
#include "platform/library_trust.h"

namespace kv {

bool MayLoadGameLibrary(Engine& e, LibraryAnswers& answers, const std::filesystem::path& path,
                        const std::string& name) {
  const LibraryTrust& trust = e.platform.library_trust();
  if (InTrustedFolder(trust, path)) return true;

  // The hash is of the bytes the game folder holds under that name: those are what get loaded.
  auto bytes = e.files.game().ReadFile(name);
  if (!bytes) return false;
  const std::string sha = Sha256Hex(*bytes);
  if (auto known = answers.find(sha); known != answers.end()) return known->second;

  // An "always" belongs to the game's folder (or to how a folder not on disk names itself).
  auto folder = e.files.game().NativePath("");
  const std::string game = folder ? FolderIdentity(*folder) : e.files.game().Describe("");
  bool allowed = trust.allow_all || IsRememberedLibrary(trust.remembered_file, game, sha);
  if (!allowed) {
    const LibraryConsent answer = e.platform.AskLibraryConsent(name, sha);
    allowed = answer != LibraryConsent::kRefuse;
    if (answer == LibraryConsent::kAllowAlways && !RememberLibrary(trust.remembered_file, game, sha, name)) {
      e.platform.Warning(name + ": the answer \"always\" could not be kept; the game will ask again next time");
    }
  }
  answers.emplace(sha, allowed);
  e.platform.Observe({"plugin", {{"file", name}, {"allowed", allowed}}});
  return allowed;
}

}  // namespace kv
