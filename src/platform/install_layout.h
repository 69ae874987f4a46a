#pragma once
// Where an installed or freshly built game finds its read-only files.
#include <string>

namespace wz {

// The assets folder for a program in `programDir`: the installed layout
// (<prefix>/bin/wobble reads <prefix>/share/wobble-zoo), else a build
// folder's own assets beside the program, else `builtDir`. A folder counts
// when it holds the animal catalogue.
std::string FindAssetsDir(const std::string& programDir, const std::string& builtDir);
// The same for the running program (the desktop's, desktop/).
std::string FindAssetsDir(const std::string& builtDir);

}  // namespace wz
