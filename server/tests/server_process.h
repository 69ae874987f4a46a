#pragma once
// The real wobble-server program as a child process on 127.0.0.1, started,
// killed and started again by a test.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace wz::server::test {

class ServerProcess {
 public:
  // `config` is the configuration file's text.
  ServerProcess(std::string database, std::string folder, const std::string& config)
      : database_(std::move(database)), folder_(std::move(folder)) {
    std::ofstream(folder_ + "/server.json") << config;
  }
  ~ServerProcess() { Kill(); }
  // Where it listens from its next start ("127.0.0.1:0": a free port each time).
  void Listen(std::string address) { listen_ = std::move(address); }

  // Starts the program and waits until it says where it listens.
  void Start() {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    // Everything the child needs is made before the fork: the test has
    // threads, and the child may call nothing that could wait for a lock one
    // of them held at the fork (an allocation, for one) before it runs the
    // program.
    const std::string logPath = folder_ + "/server.log", configPath = folder_ + "/server.json";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(log, 2);
      close(out[0]);
      execl(WOBBLE_SERVER_BINARY, WOBBLE_SERVER_BINARY, "--config", configPath.c_str(), "--db", database_.c_str(),
            "--listen", listen_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string mark = "listening on 127.0.0.1:";
    while (text.find(mark) == std::string::npos || text.find(' ', text.find(mark) + mark.size()) == std::string::npos) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0 || std::chrono::steady_clock::now() > deadline) {
        close(out[0]);
        throw std::runtime_error("wobble-server did not start: " + text);
      }
      text.append(buf, size_t(n));
    }
    port_ = uint16_t(std::stoi(text.substr(text.find(mark) + mark.size())));
    // The rest of its output goes to a thread that only reads, so the pipe never fills.
    reader_ = std::thread([fd = out[0], path = folder_ + "/server.log"] {
      std::ofstream log(path, std::ios::app);
      char b[4096];
      ssize_t n;
      while ((n = read(fd, b, sizeof b)) > 0) log.write(b, n);
      close(fd);
    });
  }

  void Kill() { End(SIGKILL); }
  // SIGTERM, and the exit status.
  int Terminate() { return End(SIGTERM); }
  uint16_t port() const { return port_; }

 private:
  int End(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string database_, folder_;
  std::string listen_ = "127.0.0.1:0";
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::thread reader_;
};

}  // namespace wz::server::test
