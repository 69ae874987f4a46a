// The calling thread's stack for error lines, from the C library's
// backtrace (a host without it gives its own: browser/stack_trace.cpp).
#include <execinfo.h>

#include <cstdlib>
#include <string>

#include "platform/log.h"

namespace wz::log {

std::string StackTrace() {
  void* frames[32];
  int n = backtrace(frames, 32);
  char** names = backtrace_symbols(frames, n);
  std::string out;
  for (int i = 1; i < n && names; ++i) {
    out += "  at ";
    out += names[i];
    out += '\n';
  }
  std::free(names);
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace wz::log
