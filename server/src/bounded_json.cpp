#include "bounded_json.h"

namespace wz::server {

int NestingDepth(std::string_view text, int stopAbove) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > deepest) deepest = depth;
      if (deepest > stopAbove) return -1;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

ParsedJson ParseBoundedObject(std::string_view text, const JsonLimits& limits) {
  ParsedJson out;
  if (text.size() > limits.maxBytes) {
    out.error = "the body is larger than " + std::to_string(limits.maxBytes) + " bytes";
    return out;
  }
  if (NestingDepth(text, limits.maxDepth) < 0) {
    out.tooDeep = true;
    out.error = "the body nests deeper than " + std::to_string(limits.maxDepth) + " levels";
    return out;
  }
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, false);
  if (j.is_discarded()) {
    out.error = "the body is not JSON";
    return out;
  }
  if (!j.is_object()) {
    out.error = "the body is not a JSON object";
    return out;
  }
  out.value = std::move(j);
  return out;
}

}  // namespace wz::server
