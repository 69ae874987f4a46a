#pragma once
// Request bodies are read here and nowhere else: a size and a nesting limit
// are checked before the JSON library sees the text (the nesting through the
// same check as every JSON text the game takes from outside), so a hostile
// body can neither exhaust memory through size nor the stack through depth.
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

}  // namespace wz::server
