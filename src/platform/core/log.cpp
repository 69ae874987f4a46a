#include "platform/log.h"

#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace wz::log {
namespace {

struct State {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  bool consoleOn = true;
  std::vector<std::vector<Line>*> captures;
};

State& S() {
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
  if (s.consoleOn) s.console->log(ToSpd(level), text);
  if (s.file) s.file->log(ToSpd(level), text);
  for (auto* buf : s.captures) buf->push_back({level, text});
}

std::string StackTrace() {
  void* frames[32];
  int n = backtrace(frames, 32);
  char** names = backtrace_symbols(frames, n);
  std::string out;
  for (int i = 1; i < n && names; ++i) {
    out += "  at ";
    out += names[i];
    out += '\n';
  }
  std::free(names);
  if (!out.empty()) out.pop_back();
  return out;
}

void Exception(const std::exception& e, const std::string& prefix) {
  Error(prefix + e.what() + "\n" + StackTrace());
}

void OpenFile(const std::string& path) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  try {
    spdlog::drop("wobble-file");
    s.file = spdlog::basic_logger_mt("wobble-file", path, true);
    s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%L] %v");
    s.file->flush_on(spdlog::level::info);
  } catch (const std::exception& e) {
    s.file.reset();
    s.console->warn("Cannot open log file {}: {}", path, e.what());
  }
}

void SetConsole(bool on) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.consoleOn = on;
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
  s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), buffer_), s.captures.end());
  delete buffer_;
}

std::vector<Line> Capture::lines() const {
  std::lock_guard lock(S().mutex);
  return *buffer_;
}

bool Capture::Contains(const std::string& fragment) const { return Count(fragment) > 0; }

bool Capture::Contains(Level level, const std::string& fragment) const {
  std::lock_guard lock(S().mutex);
  for (auto& l : *buffer_)
    if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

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
