#pragma once
// Texts that no file of the game holds, as a hostile file, server or
// recording would send them.
#include <cstddef>
#include <string>

namespace test {

// `depth` arrays one inside the other: "[[[...]]]". The library writes such a
// value back by recursion, one stack frame a level; 100 000 levels end any
// program that writes it.
inline std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
inline constexpr size_t kDeep = 100000;

// A JSON object text grown with spaces before its last brace to exactly
// `bytes` bytes (still the same object).
inline std::string PaddedTo(std::string object, size_t bytes) {
  const size_t brace = object.rfind('}');
  if (object.size() < bytes) object.insert(brace, bytes - object.size(), ' ');
  return object;
}

}  // namespace test
