// The stack for error lines in the browser: the JavaScript engine's own,
// which names the WebAssembly functions (the C library has no backtrace).
#include <emscripten.h>

#include <string>

#include "platform/log.h"

namespace wz::log {

std::string StackTrace() {
  const int flags = EM_LOG_C_STACK | EM_LOG_NO_PATHS;
  const int size = emscripten_get_callstack(flags, nullptr, 0);
  if (size <= 0) return "";
  std::string out(size_t(size), '\0');
  emscripten_get_callstack(flags, out.data(), size);
  out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace wz::log
