#pragma once
// Levelled log: information, warning, error. Every line goes to the log file
// and to the captures tests attach; the terminal (stderr) shows warnings and
// errors, and information too when verbose. A result is what the player asked
// the program for (a picture written, the frame times): an information line
// that is also printed on the standard output, whatever the console says.
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace wz::log {

enum class Level { Info, Warning, Error };

void Write(Level level, const std::string& text);
inline void Info(const std::string& text) { Write(Level::Info, text); }
inline void Warning(const std::string& text) { Write(Level::Warning, text); }
inline void Error(const std::string& text) { Write(Level::Error, text); }
template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) { Write(Level::Info, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void Warning(fmt::format_string<A...> f, A&&... a) { Write(Level::Warning, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) { Write(Level::Error, fmt::format(f, std::forward<A>(a)...)); }
void Result(const std::string& text);
template <class... A>
void Result(fmt::format_string<A...> f, A&&... a) { Result(fmt::format(f, std::forward<A>(a)...)); }

// Logs a caught exception the way the game reports them: an optional prefix,
// the message, a line break and a stack trace.
void Exception(const std::exception& e, const std::string& prefix = "");
// Inside a catch block: logs the exception in flight the same way, with what
// the game knows of where it failed (`where`) before the stack. C++ keeps no
// trace of the throw, so the stack is the one that caught it.
void CurrentException(const std::string& prefix, const std::string& where = "");
std::string StackTrace();

// Also writes to this file. The previous run's log is kept beside it as
// "<name>.old.<ext>"; a log that grows past the limit moves there too.
constexpr size_t kLogFileLimit = size_t(1) << 20;
void OpenFile(const std::string& path, size_t limitBytes = kLogFileLimit);
void CloseFile();
// Log lines on the terminal at all (WOBBLE_QUIET_LOG=1 starts with none);
// results are printed either way.
void SetConsole(bool on);
// Information lines on the terminal too (--verbose).
void SetVerbose(bool on);

struct Line {
  Level level;
  std::string text;
};
// Captures every line written while it lives.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::vector<Line> lines() const;
  bool Contains(const std::string& fragment) const;
  bool Contains(Level level, const std::string& fragment) const;
  size_t Count(const std::string& fragment) const;
  void Clear();

 private:
  std::vector<Line>* buffer_;
};

}  // namespace wz::log
