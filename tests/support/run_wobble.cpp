/*
 * Builds a shell command that runs the program under env and timeout, waits for it, and collects
 * what it printed. Both output streams go to files in a temporary folder, which are read into the
 * Result before the folder is removed on return.
 */
#include "support/run_wobble.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/temp_dir.h"

namespace test {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Result RunWobble(const std::string& args, const std::string& env, bool quietLog, int timeoutSeconds) {
  TempDir io;
  const std::string out = io.path() + "/out", err = io.path() + "/err";
  // env(1) takes its removals first; the test's own settings win over ours.
  std::string removals, settings;
  std::istringstream words(env);
  for (std::string w; words >> w;) {
    // "-u HOME A=1" gives the removal " -u HOME" and the setting " A=1". Words split at white
    // space, so a value cannot contain a space.
    if (w == "-u" && words >> w)
      removals += " -u " + w;
    else
      settings += " " + w;
  }
  std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY" + removals;
  // The whole text is searched, so a removal of the variable also keeps the dummy driver from
  // being set.
  if (env.find("SDL_VIDEODRIVER") == std::string::npos) cmd += " SDL_VIDEODRIVER=dummy";
  cmd += " SDL_AUDIODRIVER=dummy";
  if (quietLog) cmd += " WOBBLE_QUIET_LOG=1";
  cmd += settings + " timeout " + std::to_string(timeoutSeconds) + " " + WOBBLE_BINARY + " " + args + " >" + out +
         " 2>" + err;
  int st = std::system(cmd.c_str());
  Result r{WIFEXITED(st) ? WEXITSTATUS(st) : -1, "", ReadText(out), ReadText(err)};
  r.output = r.out + r.err;
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace test
