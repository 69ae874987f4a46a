#pragma once
// A whole server inside the test: storage on a chosen database, the API on a
// clock the test moves, the HTTP front on 127.0.0.1 at a free port, and a
// client that speaks to it over real HTTP. The server's log lines are kept.
#include <httplib.h>

#include <signal.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "api.h"
#include "backends.h"
#include "http_server.h"
#include "secrets.h"

namespace wz::server::test {

inline Config TestConfig() {
  Config c = DefaultConfig();
  c.listenAddress = "127.0.0.1";
  c.listenPort = 0;
  c.leaderboards = {"board"};
  c.achievements = {"ach-1", "ach-2", "ach-3"};
  c.remoteSettings = {{"show_ads_helloween", false}, {"time_ad_helloween", 60}};
  c.threads = 2;
  c.workers = 4;
  c.stopSeconds = 10;
  return c;
}

struct Answer {
  int status = 0;
  nlohmann::json body;
  std::string raw;
  httplib::Headers headers;
  std::string Code() const { return body.is_object() && body.contains("error") ? body["error"].value("code", "") : ""; }
};

class Device {
 public:
  Device(std::string id, std::string secret) : id(std::move(id)), secret(std::move(secret)) {}
  std::string id, secret, token;
};

class RunningServer {
 public:
  RunningServer(Storage& storage, Config config)
      : clock_(std::make_shared<std::atomic<int64_t>>(1'700'000'000'000)),
        api_(storage, config, [c = clock_] { return c->load(); }) {
    // A client still sending when the server refuses must not end the test program.
    signal(SIGPIPE, SIG_IGN);
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logText_);
    log_ = std::make_shared<spdlog::logger>("test-server", sink);
    log_->set_pattern("%v");
    log_->set_level(spdlog::level::debug);
    server_ = std::make_unique<HttpServer>(api_, log_);
    server_->Start();
  }
  ~RunningServer() { server_->Stop(); }

  uint16_t port() const { return server_->port(); }
  HttpServer& http() { return *server_; }
  Api& api() { return api_; }
  void Advance(int64_t ms) { *clock_ += ms; }
  int64_t now() const { return clock_->load(); }
  std::string Log() {
    log_->flush();
    return logText_.str();
  }

  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port());
    c.set_connection_timeout(5);
    c.set_read_timeout(30);
    return c;
  }

  Answer Call(const std::string& method, const std::string& path, const std::string& body = "",
              const std::string& token = "") {
    httplib::Client c = Client();
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "GET"      ? c.Get(path.c_str(), h)
                        : method == "POST"   ? c.Post(path.c_str(), h, body, "application/json")
                        : method == "PUT"    ? c.Put(path.c_str(), h, body, "application/json")
                        : method == "DELETE" ? c.Delete(path.c_str(), h)
                                             : c.Patch(path.c_str(), h, body, "application/json");
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.raw = r->body;
    a.headers = r->headers;
    a.body = nlohmann::json::parse(r->body, nullptr, false);
    return a;
  }

  // Signs `d` in and keeps its token.
  Answer SignIn(Device& d) {
    Answer a = Call("POST", "/v1/sessions",
                    nlohmann::json{{"deviceId", d.id}, {"deviceSecret", d.secret}}.dump());
    if (a.status == 200) d.token = a.body["token"];
    return a;
  }

 private:
  std::shared_ptr<std::atomic<int64_t>> clock_;
  Api api_;
  std::ostringstream logText_;
  std::shared_ptr<spdlog::logger> log_;
  std::unique_ptr<HttpServer> server_;
};

inline std::string CommitBody(int64_t base, const std::string& requestId, int64_t played, const std::string& data,
                              const std::string& description = "Saved") {
  return nlohmann::json{{"baseVersion", base},
                        {"requestId", requestId},
                        {"playedTimeMs", played},
                        {"description", description},
                        {"data", secrets::Base64Encode(data)}}
      .dump();
}

}  // namespace wz::server::test
