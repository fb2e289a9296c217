// Native libraries of a game folder and the player's consent to them: the engine's own library
// folders (trusted), the "always" answers kept per game and per file hash, and the question.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kv {

// The engine's library folders for the running executable: <its folder>/../lib/kestrovan once
// installed, and in a build tree the executable's own folder. The answers are kept in
// <configuration folder>/kestrovan/allowed-libraries when `remember` is set.
LibraryTrust DefaultLibraryTrust(bool remember);

// Whether `file` lies in one of the trusted folders (after links are followed).
bool InTrustedFolder(const LibraryTrust& trust, const std::filesystem::path& file);

// A folder as "always" answers name it: its absolute path with links followed.
std::string FolderIdentity(const std::filesystem::path& folder);

// Whether the player chose "always" for the file of this hash in this game.
bool IsRememberedLibrary(const std::filesystem::path& remembered_file, std::string_view game,
                         std::string_view sha256_hex);

// Keeps "always" for the file of this hash in this game (`file_name` only tells the player which
// file a line is about). The file is replaced whole, so a crash never leaves half of it. False
// when it could not be written.
bool RememberLibrary(const std::filesystem::path& remembered_file, std::string_view game, std::string_view sha256_hex,
                     std::string_view file_name);

// The question's text (Shift_JIS when the file name is).
std::string LibraryConsentQuestion(std::string_view file_sjis, std::string_view sha256_hex);

// The question's three answers, in the order of LibraryConsent.
inline constexpr std::string_view kLibraryConsentButtons[3] = {"Allow", "Allow always for this game", "Refuse"};

}  // namespace kv
