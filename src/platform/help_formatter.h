#pragma once
// A program's --help as a person reads it: each option with the name of its
// value, its description wrapped under it at 80 columns, the default written
// out in words, and none of the parser's own notation (value checks, the
// options it excludes, "=default", "TYPE:CHECK"). The options' groups are
// the help's sections, in the order they were first used.
//
// Header only, like the JSON rules beside it: the game and wobble-server
// both read their command lines through it, and the server takes nothing
// else of the game's.
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace wz {

class HelpFormatter : public CLI::FormatterBase {
 public:
  static constexpr size_t kWidth = 80;
  static constexpr size_t kNameColumn = 24;

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
    std::string out;
    if (!app->get_description().empty()) out += Wrap(app->get_description(), 0, 0) + "\n\n";
    const auto commands = app->get_subcommands(
        [](const CLI::App* sub) { return !sub->get_name().empty() && !sub->get_disabled(); });
    out += "Usage: " + name;
    if (!app->get_options([](const CLI::Option* o) { return o->nonpositional(); }).empty()) out += " [OPTIONS]";
    for (const CLI::Option* p : app->get_options([](const CLI::Option* o) { return o->get_positional(); }))
      out += " " + p->get_name(true, false);
    if (!commands.empty()) out += " [COMMAND]";
    out += "\n";

    for (const std::string& group : app->get_groups()) {
      if (group.empty()) continue;  // hidden options
      const auto options = app->get_options(
          [&group](const CLI::Option* o) { return o->get_group() == group && o->nonpositional(); });
      if (options.empty()) continue;
      out += "\n" + group + ":\n";
      for (const CLI::Option* o : options) {
        std::string description = o->get_description();
        if (o->get_type_size() != 0 && !o->get_default_str().empty())
          description += " (default " + o->get_default_str() + ")";
        out += Entry(OptionLabel(*o), description);
      }
    }
    if (!commands.empty()) {
      out += "\nCommands:\n";
      for (const CLI::App* sub : commands) out += Entry(sub->get_name(), sub->get_description());
    }
    if (!app->get_footer().empty()) out += "\n" + Wrap(app->get_footer(), 0, 0) + "\n";
    return out;
  }

  // "--width W": the option's names, and the name of its value when it takes one.
  static std::string OptionLabel(const CLI::Option& option) {
    std::string names = option.get_name(false, true), label;
    std::istringstream parts(names);
    for (std::string part; std::getline(parts, part, ',');) label += (label.empty() ? "" : ", ") + part;
    if (option.get_type_size() != 0) {
      const std::string value = ValueName(option);
      if (!value.empty()) label += " " + value;
    }
    return label;
  }

  // The name the value was given ("ADDR:PORT"), without what the parser
  // appends to it: a colon and the description of each check.
  static std::string ValueName(const CLI::Option& option) {
    std::string name = option.get_type_name(), checks;
    // get_validator only reads, but is not declared const.
    auto& o = const_cast<CLI::Option&>(option);
    for (int i = 0;; ++i) {
      try {
        const std::string d = o.get_validator(i)->get_description();
        if (!d.empty()) checks += ":" + d;
      } catch (const CLI::OptionNotFound&) {
        break;
      }
    }
    if (name.size() >= checks.size() && name.compare(name.size() - checks.size(), checks.size(), checks) == 0)
      name.resize(name.size() - checks.size());
    return name;
  }

  // Text wrapped at kWidth, every line after the first indented by `indent`.
  static std::string Wrap(const std::string& text, size_t indent, size_t firstLineUsed) {
    std::string out;
    size_t used = firstLineUsed;
    bool lineEmpty = true;
    std::istringstream lines(text);
    bool firstLine = true;
    for (std::string line; std::getline(lines, line);) {
      if (!firstLine) {
        out += "\n" + std::string(indent, ' ');
        used = indent;
        lineEmpty = true;
      }
      firstLine = false;
      std::istringstream words(line);
      for (std::string word; words >> word;) {
        if (!lineEmpty && used + 1 + word.size() > kWidth) {
          out += "\n" + std::string(indent, ' ');
          used = indent;
          lineEmpty = true;
        }
        if (!lineEmpty) {
          out += ' ';
          ++used;
        }
        out += word;
        used += word.size();
        lineEmpty = false;
      }
    }
    return out;
  }

 private:
  // One option or command: its label, and its description in the column.
  static std::string Entry(const std::string& label, const std::string& description) {
    std::string line = "  " + label;
    size_t used = line.size();
    if (description.empty()) return line + "\n";
    if (used + 2 > kNameColumn) {
      line += "\n";
      used = 0;
    }
    line += std::string(kNameColumn - used, ' ');
    return line + Wrap(description, kNameColumn, kNameColumn) + "\n";
  }
};

}  // namespace wz
