/*
 * Builds the help text from the parser's description of the program: the description, a usage
 * line, one section per option group, the commands and the footer. make_help goes through these in
 * order and hands each option or command to Entry, which sets a label on the left and its wrapped
 * description from kNameColumn on. Wrap does all the line breaking and relies on its caller to say
 * how many columns are already taken.
 */
#include "core/help_formatter.h"

#include <sstream>
#include <vector>

namespace {

std::vector<const CLI::Option*> OptionsOf(const CLI::App& app, const std::string& group) {
  return app.get_options(
      [&group](const CLI::Option* o) { return o->get_group() == group && o->nonpositional(); });
}

// The name the value was given; the parser appends its checks after a colon.
std::string ValueName(const CLI::Option& option) {
  // "TEXT:FILE" becomes "TEXT"; without a colon find returns npos and the whole name is kept.
  std::string type = option.get_type_name();
  return type.substr(0, type.find(':'));
}

std::string Entry(const std::string& label, const std::string& description) {
  std::string line = "  " + label;
  size_t used = line.size();
  if (description.empty()) return line + "\n";
  // At least two spaces must separate label and description. "--width W" uses 11 columns with its
  // indent and gets 13 spaces; a label of 21 characters reaches 23, so its description starts on
  // the next line.
  if (used + 2 > HelpFormatter::kNameColumn) {
    line += "\n";
    used = 0;
  }
  line += std::string(HelpFormatter::kNameColumn - used, ' ');
  return line + HelpFormatter::Wrap(description, HelpFormatter::kNameColumn, HelpFormatter::kNameColumn) +
         "\n";
}

}  // namespace

std::string HelpFormatter::Wrap(const std::string& text, size_t indent, size_t firstLineUsed) {
  std::string out;
  size_t used = firstLineUsed;
  bool lineEmpty = true;
  std::istringstream lines(text);
  bool firstLine = true;
  for (std::string line; std::getline(lines, line);) {
    // Line breaks in the text are kept, while runs of spaces inside a line shrink to one.
    if (!firstLine) {
      out += "\n" + std::string(indent, ' ');
      used = indent;
      lineEmpty = true;
    }
    firstLine = false;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      // With 76 columns used, a 3-letter word still fits (76 + 1 + 3 = 80) and a 4-letter word
      // moves down. A word too long for any line stays whole on its own line, since an empty line
      // is never broken.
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

std::string HelpFormatter::OptionLabel(const CLI::Option& option) {
  std::string names = option.get_name(false, true), label;
  std::istringstream parts(names);
  for (std::string part; std::getline(parts, part, ',');) label += (label.empty() ? "" : ", ") + part;
  // Flags have type size 0 and so show no value name.
  if (option.get_type_size() != 0) {
    const std::string value = ValueName(option);
    if (!value.empty()) label += " " + value;
  }
  return label;
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const {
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
    const auto options = OptionsOf(*app, group);
    // A group that holds only positionals gets no heading.
    if (options.empty()) continue;
    out += "\n" + group + ":\n";
    for (const CLI::Option* o : options) {
      std::string description = o->get_description();
      // The default is added before wrapping, so it flows with the description; if there is none,
      // Wrap drops the leading space.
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
