/*
 * Sends log text to as many as three places: a console on stderr, a file that is rotated by size,
 * and the in-memory buffers of live Capture objects. They hang off one State, whose mutex is held
 * while a line is handed out, so the file and the captures see lines in the same order. The two
 * exception helpers only build text and pass it to Error, taking no lock themselves. Opening a
 * file replaces the one before it.
 */
#include "platform/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace wz::log {
namespace {

// "wobble.log" -> "wobble.old.log".
std::string OldLogPath(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder, so "my.dir/log" becomes "my.dir/log.old" and
  // the folder name stays whole.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".old";
  return path.substr(0, dot) + ".old" + path.substr(dot);
}

// The log of this run, with the previous run's log kept beside it: opening
// moves a non-empty log aside, and a log that reaches its limit does the same,
// so the two files never hold more than twice the limit.
class KeptLogSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  KeptLogSink(std::string path, size_t limit)
      : path_(std::move(path)), old_(OldLogPath(path_)), limit_(limit) {
    Rotate();
  }
  ~KeptLogSink() override {
    if (file_) std::fclose(file_);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    // With a limit of 100 and 90 bytes written, a 20-byte line rotates first. The first test lets
    // a line longer than the limit go whole into an empty file.
    if (written_ > 0 && written_ + line.size() > limit_) Rotate();
    // Null after a failed rotation. As written_ is then 0, no further rotation is tried and later
    // lines are dropped.
    if (!file_) return;
    written_ += std::fwrite(line.data(), 1, line.size(), file_);
    // Every line reaches the file at once: the log of a crash is the one that matters.
    std::fflush(file_);
  }
  void flush_() override {
    if (file_) std::fflush(file_);
  }

 private:
  void Rotate() {
    if (file_) std::fclose(file_);
    // Cleared before anything below can throw, so the destructor cannot close the same file twice.
    file_ = nullptr;
    written_ = 0;
    struct stat st {};
    // An empty log is not moved, since the rename would replace the older log with nothing.
    if (::stat(path_.c_str(), &st) == 0 && st.st_size > 0) std::rename(path_.c_str(), old_.c_str());
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(std::strerror(errno));
    file_ = ::fdopen(fd, "w");
    if (!file_) {
      ::close(fd);
      throw std::runtime_error(std::strerror(errno));
    }
  }

  std::string path_, old_;
  size_t limit_;
  std::FILE* file_ = nullptr;
  size_t written_ = 0;
};

struct State {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  bool consoleOn = true;
  bool verbose = false;
  // Borrowed: each buffer belongs to the Capture that registered it.
  std::vector<std::vector<Line>*> captures;
};

State& S() {
  // Never deleted, so code that logs during static destruction still finds it.
  static State* s = [] {
    auto* st = new State;
    st->console = spdlog::stderr_color_mt("wobble");
    st->console->set_pattern("%^[%L]%$ %v");
    st->console->set_level(spdlog::level::info);
    if (const char* quiet = std::getenv("WOBBLE_QUIET_LOG"); quiet && *quiet == '1')
      st->consoleOn = false;
    return st;
  }();
  return *s;
}

spdlog::level::level_enum ToSpd(Level l) {
  switch (l) {
    case Level::Info: return spdlog::level::info;
    case Level::Warning: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

}  // namespace

void Write(Level level, const std::string& text) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  // Info needs verbose to reach the console; the file and the captures below get every level.
  if (s.consoleOn && (level != Level::Info || s.verbose)) s.console->log(ToSpd(level), text);
  if (s.file) s.file->log(ToSpd(level), text);
  for (auto* buf : s.captures) buf->push_back({level, text});
}

// Goes to stdout whatever the console and verbose switches say, and is recorded as Info.
void Result(const std::string& text) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  if (s.file) s.file->log(spdlog::level::info, text);
  for (auto* buf : s.captures) buf->push_back({Level::Info, text});
}

void Exception(const std::exception& e, const std::string& prefix) {
  Error(prefix + e.what() + "\n" + StackTrace());
}

void CurrentException(const std::string& prefix, const std::string& where) {
  std::string message = "unknown exception";
  try {
    // Rethrows the exception being handled to learn its type, so this must be called from inside a
    // catch block; with no current exception the program terminates.
    throw;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  std::string text = prefix + message + "\n";
  if (!where.empty()) text += "  in " + where + "\n";
  Error(text + StackTrace());
}

void OpenFile(const std::string& path, size_t limitBytes) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  // Closes the old file first, so that reopening the same path moves a finished log aside.
  s.file.reset();
  try {
    s.file = std::make_shared<spdlog::logger>("wobble-file", std::make_shared<KeptLogSink>(path, limitBytes));
    s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%L] %v");
  } catch (const std::exception& e) {
    s.file.reset();
    // Uses the console logger directly: Write would lock the mutex already held here.
    s.console->warn("Cannot open log file {}: {}", path, e.what());
  }
}

void CloseFile() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.file.reset();
}

void SetConsole(bool on) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.consoleOn = on;
}

void SetVerbose(bool on) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.verbose = on;
}

Capture::Capture() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  buffer_ = new std::vector<Line>;
  s.captures.push_back(buffer_);
}

Capture::~Capture() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  // Unregistered under the lock before the delete, so Write cannot append to a freed buffer.
  s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), buffer_), s.captures.end());
  delete buffer_;
}

std::vector<Line> Capture::lines() const {
  std::lock_guard lock(S().mutex);
  // A copy made under the lock, as other threads may go on appending.
  return *buffer_;
}

// Takes no lock because Count does, and the mutex is not recursive.
bool Capture::Contains(const std::string& fragment) const { return Count(fragment) > 0; }

bool Capture::Contains(Level level, const std::string& fragment) const {
  std::lock_guard lock(S().mutex);
  for (auto& l : *buffer_)
    if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

// Counts matching lines, not matches: a line holding the fragment twice adds one.
size_t Capture::Count(const std::string& fragment) const {
  std::lock_guard lock(S().mutex);
  size_t n = 0;
  for (auto& l : *buffer_)
    if (l.text.find(fragment) != std::string::npos) ++n;
  return n;
}

void Capture::Clear() {
  std::lock_guard lock(S().mutex);
  buffer_->clear();
}

}  // namespace wz::log
