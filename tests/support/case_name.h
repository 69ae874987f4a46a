#pragma once
// The name of one case of a parameterised test, made from its own text:
// "square in four" -> "square_in_four". GoogleTest takes letters, digits and
// underscores only.
#include <cctype>
#include <string>

namespace test {

inline std::string CaseName(std::string text) {
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return text;
}

}  // namespace test
