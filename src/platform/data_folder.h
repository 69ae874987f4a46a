#pragma once
// The folder that holds the player's saves, preferences and log: where it is
// by default and making it ready to write in.
#include <string>

namespace wz {

// The names the player's own folder is kept under.
inline constexpr const char* kDataFolderOrganisation = "WobbleZoo";
inline constexpr const char* kDataFolderApplication = "WobbleZoo";

// The desktop player's own data folder, found without creating anything (the
// desktop host's, desktop/): on Linux "$XDG_DATA_HOME/WobbleZoo/WobbleZoo", or
// under "~/.local/share" when XDG_DATA_HOME is unset, empty or not an
// absolute path; elsewhere the system's per-user folder. Empty when there is
// no home folder to put it in.
std::string DefaultDataDir();
// The same rule with the environment given (null: unset).
std::string DataDirFor(const char* xdgDataHome, const char* home);

// Creates the folder when it is missing (each folder it makes is the user's
// alone: 0700) and checks that a file can be written there. Returns the
// empty text when saves can go there, else the reason ("it cannot be made
// (Permission denied)", "/home/x is a file, not a folder").
std::string PrepareDataDir(const std::string& dir);

}  // namespace wz
