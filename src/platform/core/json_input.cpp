// The depth check every JSON text from outside passes before it is parsed
// (see platform/json.h).
#include "platform/json.h"

namespace wz::json {

bool NestsDeeperThan(std::string_view text, int limit) {
  // One pass over the bytes: strings are skipped whole (a bracket or an
  // escaped quote inside one is text), brackets elsewhere count. A text that
  // is not JSON may count wrongly, and is refused by the parser anyway.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace wz::json
