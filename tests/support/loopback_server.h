#pragma once
// An HTTP server on 127.0.0.1 at a free port, inside the test, for the
// stand-ins that fetch over HTTP. Handlers run on the server's threads; one
// that must never answer waits in Hold() until the server stops; one whose
// answer the test times calls WaitWhileHeld().
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace test {

class LoopbackServer {
 public:
  LoopbackServer() { port_ = server.bind_to_any_port("127.0.0.1"); }
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Call after adding the handlers.
  void Start() {
    thread_ = std::thread([this] { server.listen_after_bind(); });
    // A stop before the server runs would be lost.
    while (!server.is_running()) std::this_thread::yield();
  }
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    released.notify_all();
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Inside a handler: waits until the server stops (an endpoint that never answers).
  void Hold() {
    std::unique_lock lock(mutex_);
    released.wait(lock, [&] { return released_; });
  }
  // Answers that call WaitWhileHeld() wait from HoldAnswers() to ReleaseAnswers(),
  // so a test can look at the state of a request under way however fast loopback is.
  void HoldAnswers() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void ReleaseAnswers() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    released.notify_all();
  }
  void WaitWhileHeld() {
    std::unique_lock lock(mutex_);
    released.wait(lock, [&] { return !held_ || released_; });
  }

  httplib::Server server;

 private:
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released;
  bool released_ = false;
  bool held_ = false;
};

// An address on the loopback where nothing listens (connections are
// refused): a port the system hands out, bound for a moment and let go
// without ever listening.
inline std::string RefusingUrl() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
}

}  // namespace test
