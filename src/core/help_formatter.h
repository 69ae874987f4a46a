#pragma once
// The program's --help as a person reads it: each option with the name of its
// value, its description wrapped under it at 80 columns, the default written
// out in words, and none of the parser's own notation (value checks, the
// options it excludes, "=default", "TYPE:CHECK"). The options' groups are
// the help's sections, in the order they were first used.
#include <cstddef>
#include <string>

#include <CLI/CLI.hpp>

class HelpFormatter : public CLI::FormatterBase {
 public:
  static constexpr size_t kWidth = 80;
  static constexpr size_t kNameColumn = 24;

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;

  // "--width W": the option's names, and the name of its value when it takes one.
  static std::string OptionLabel(const CLI::Option& option);
  // Text wrapped at kWidth, every line after the first indented by `indent`.
  static std::string Wrap(const std::string& text, size_t indent, size_t firstLineUsed);
};
