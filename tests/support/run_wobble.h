#pragma once
// Runs the real program as a child process, with no display and no sound
// device, and gives its exit status and what it printed.
#include <string>
#include <vector>

namespace test {

struct Result {
  int status;
  std::string output;  // stdout then stderr
  std::string out, err;
};

std::string ReadText(const std::string& path);

// `env` adds assignments ("HOME=/x") or removals ("-u HOME") for env(1); a
// run that never ends is stopped after `timeoutSeconds` and reads as status 124.
Result RunWobble(const std::string& args, const std::string& env = "", bool quietLog = true,
                 int timeoutSeconds = 60);

std::vector<std::string> Lines(const std::string& text);

}  // namespace test
