// The help as a person reads it: every option and command named, none of the
// parser's own notation, nothing past 80 columns.
#include "platform/help_formatter.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/run_wobble.h"

namespace {

using wz::HelpFormatter;

// The parser's notation for checks, exclusions, defaults and value types.
const std::vector<std::string> kArtefacts = {"Excludes", "Needs", "REQUIRED", "INT",   "TEXT",
                                             "FLOAT",    "UINT",  "FILE:",    "DIR:",  "in [",
                                             "]=",       "=540",  "=10",      "=false"};

// Artefacts are matched as plain, case-sensitive substrings, so an option may still show FILE as
// its value name: it is FILE with a colon after it that fails. Both loops use EXPECT, so one run
// reports each artefact and each wide line it finds.
void ExpectReadable(const std::string& help) {
  for (const std::string& artefact : kArtefacts)
    EXPECT_EQ(help.find(artefact), std::string::npos) << "'" << artefact << "' in\n" << help;
  for (const std::string& line : test::Lines(help))
    EXPECT_LE(line.size(), HelpFormatter::kWidth) << "too wide: " << line;
}

// One option of every kind the program uses, with every note the parser
// would print beside it.
struct Parser {
  // CLI11 options keep references to the fields below, so a Parser has to stay where it was built.
  CLI::App app{
      "A test program with a description long enough to be wrapped over more than one line of the help."};
  // capture_default_str copies the value at the moment the option is added, so 540 and 10 here are
  // the defaults the help must show.
  int width = 540;
  float seconds = 10;
  bool flag = false;
  std::string file, record, replay, dir;
  int listen = 0;
  std::optional<unsigned long> seed;
  CLI::App* sub = nullptr;
  Parser() {
    // Set before the subcommand is added, because CLI11 hands a new subcommand its parent's
    // formatter when it is created.
    app.formatter(std::make_shared<HelpFormatter>());
    app.name("wobble");
    app.add_option("--width", width, "Width in pixels")
        ->capture_default_str()
        ->type_name("W")
        ->check(CLI::Range(64, 8192));
    app.add_option("--seconds", seconds, "Seconds")->capture_default_str()->type_name("S");
    app.add_option("--seed", seed,
                   "A seed whose description goes on and on past the end of the line, so that it has to be "
                   "wrapped under its own column")
        ->type_name("N");
    app.add_flag("--frames-of-a-very-long-name-indeed", flag, "A flag whose name fills the column");
    app.add_option("--stand-ins", file, "A file that must exist")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);
    // CLI11 appends a check's note to the value name after a colon. Cutting the name at its first
    // colon would drop the note but also PORT, so this option holds the formatter to the whole
    // ADDR:PORT.
    app.add_option("--listen", listen, "A value whose name has a colon")
        ->type_name("ADDR:PORT")
        ->check(CLI::Range(0, 10));
    app.add_option("--record", record, "Record")->type_name("FILE")->group("Recorded games");
    // excludes looks options up by name, so --record and --seed must have been added by now.
    app.add_option("--replay", replay, "Replay")
        ->type_name("FILE")
        ->excludes("--record")
        ->excludes("--seed")
        ->group("Recorded games");
    app.add_option("--needs-dir", dir, "A folder that comes with --record")
        ->type_name("DIR")
        ->needs("--record")
        ->required();
    sub = app.add_subcommand("saves", "A command");
    sub->add_flag("--json", flag, "JSON");
  }
};

TEST(HelpFormatter, NamesEveryOptionAndCommandWithoutTheParsersNotation) {
  Parser p;
  const std::string help = p.app.help();
  ExpectReadable(help);
  // The expected label comes from the formatter itself, so this loop proves that no option is left
  // out; the literal labels after it pin down what a label looks like.
  for (const CLI::Option* o : p.app.get_options())
    EXPECT_NE(help.find(HelpFormatter::OptionLabel(*o)), std::string::npos) << o->get_name() << "\n" << help;
  for (const std::string label : {"-h, --help", "--width W", "--seconds S", "--stand-ins FILE", "--listen ADDR:PORT",
                                  "--needs-dir DIR", "--frames-of-a-very-long-name-indeed"})
    EXPECT_NE(help.find("  " + label), std::string::npos) << label << "\n" << help;
  EXPECT_NE(help.find("(default 540)"), std::string::npos) << help;
  EXPECT_NE(help.find("(default 10)"), std::string::npos) << help;
  EXPECT_NE(help.find("\nRecorded games:\n  --record FILE"), std::string::npos) << help;
  EXPECT_NE(help.find("\nCommands:\n  saves"), std::string::npos) << help;
  EXPECT_NE(help.find("Usage: wobble [OPTIONS] [COMMAND]"), std::string::npos) << help;
  // A label too long for its column puts the description on the next line, in the column.
  EXPECT_NE(help.find("  --frames-of-a-very-long-name-indeed\n" +
                      std::string(HelpFormatter::kNameColumn, ' ') + "A flag"),
            std::string::npos)
      << help;
  // Wrapped descriptions stay in their column.
  int continued = 0;
  // Headings, option lines and the command's line are passed over; what remains are descriptions
  // carried on below their first line, and each must start exactly at the name column.
  for (const std::string& line : test::Lines(help)) {
    if (line.empty() || line[0] != ' ' || line.rfind("  -", 0) == 0 || line.rfind("  saves", 0) == 0)
      continue;
    ++continued;
    EXPECT_EQ(line.find_first_not_of(' '), HelpFormatter::kNameColumn) << line << "\n" << help;
  }
  // The count keeps the loop from passing with nothing checked. The long flag's description is one
  // of the three; rewording a description in Parser or moving the column can change the number.
  EXPECT_EQ(continued, 3) << help;
}

TEST(HelpFormatter, WrapsAtTheWidthKeepsLongWordsWholeAndIndentsFollowingLines) {
  const std::string text = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
  // Following lines are indented by 4, and the first line is taken to start at column 60. At 80
  // columns that leaves it 20 characters: "one two three four" takes 18, and " five" would make
  // 23.
  const std::string wrapped = HelpFormatter::Wrap(text, 4, 60);
  const std::vector<std::string> lines = test::Lines(wrapped);
  ASSERT_GE(lines.size(), 2u) << wrapped;
  EXPECT_LE(lines[0].size() + 60, HelpFormatter::kWidth) << wrapped;
  EXPECT_EQ(lines[1].rfind("    ", 0), 0u) << wrapped;
  EXPECT_NE(lines[1][4], ' ') << wrapped;
  // A word wider than the line is neither cut nor pushed down behind an empty line.
  EXPECT_EQ(HelpFormatter::Wrap(std::string(100, 'x'), 2, 2), std::string(100, 'x'));
}

// The program's own help, as a person sees it.
TEST(HelpFormatter, TheProgramsHelpReadsAsWritten) {
  for (const std::string args : {"--help", "saves --help"}) {
    test::Result r = test::RunWobble(args);
    ASSERT_EQ(r.status, 0) << args << "\n" << r.output;
    ExpectReadable(r.out);
  }
  // These labels belong to the program's own options, not to Parser, so renaming one there means
  // changing it here.
  const std::string help = test::RunWobble("--help").out;
  for (const std::string label :
       {"--data-dir DIR", "--width W", "--height H", "--seconds S", "--screenshot FILE.png",
        "--stand-ins FILE", "--open NAME", "--record FILE", "--replay FILE", "--verbose"})
    EXPECT_NE(help.find("  " + label), std::string::npos) << label << "\n" << help;
}

}  // namespace
