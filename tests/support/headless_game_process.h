#pragma once
// The real game binary, headless on the virtual clock, as a process of its
// own on a data folder (its console log kept quiet), for tests that kill it
// or run two "devices" one after the other.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace test {

// Starts `wobble --headless --data-dir <dataDir> --assets <assets> <extra...>`
// and returns its process id.
inline pid_t StartHeadlessGame(const std::string& dataDir, const std::vector<std::string>& extra) {
  // Arguments and environment are made before the fork: the test may have
  // threads, and the child may call nothing that could wait for a lock one of
  // them held at the fork (an allocation, setenv) before it runs the program.
  std::vector<std::string> args = {WOBBLE_BINARY, "--headless", "--data-dir", dataDir, "--assets", WOBBLE_ASSETS_DIR};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "WOBBLE_QUIET_LOG=1"};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "SDL_VIDEODRIVER" && name != "SDL_AUDIODRIVER" && name != "WOBBLE_QUIET_LOG") env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execve(WOBBLE_BINARY, argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Runs the game to its end: its exit status, or -1 when it ended otherwise.
inline int RunHeadlessGame(const std::string& dataDir, const std::vector<std::string>& extra) {
  pid_t pid = StartHeadlessGame(dataDir, extra);
  if (pid <= 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test
