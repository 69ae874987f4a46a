#pragma once
// Request bodies are read here and nowhere else: a size and a nesting limit
// are checked before the JSON library sees the text, so a hostile body can
// neither exhaust memory through size nor the stack through depth.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace wz::server {

struct JsonLimits {
  size_t maxBytes = 16 * 1024;
  int maxDepth = 8;  // an object holding an array holding an object is depth 3
};

struct ParsedJson {
  std::optional<nlohmann::json> value;
  std::string error;  // why there is no value
  bool tooDeep = false;
};

// Strict JSON (no comments, no trailing commas); the top level must be an object.
ParsedJson ParseBoundedObject(std::string_view text, const JsonLimits& limits);

// The deepest nesting of arrays and objects in `text`, counted outside
// strings, or -1 as soon as it passes `stopAbove`.
int NestingDepth(std::string_view text, int stopAbove);

}  // namespace wz::server
