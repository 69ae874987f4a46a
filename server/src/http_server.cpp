/*
 * Carries HTTP requests from TCP connections to Api::Handle and the answers back. One thread
 * accepts and deals the connections out to the event loops; a Session then reads a header and a
 * body, posts the request to the pool for reads or for writes, and writes the answer when it comes
 * back to its loop, before it reads the next request. Session handlers run on that one loop, so
 * they need no lock among themselves; the registry has a mutex. Stop ends accepting, closes idle
 * sessions, waits a limited time for busy ones, then stops the loops and joins the pools.
 */
#include "http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace wz::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr size_t kHeaderLimit = 8 * 1024;

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "";
  }
}

// A path as it may go into the log: printable ASCII, at most 160 characters,
// no query (a client might put something secret there by mistake).
std::string LoggedPath(std::string_view target) {
  std::string out;
  for (char c : target.substr(0, target.find('?'))) {
    if (out.size() >= 160) {
      out += "...";
      break;
    }
    unsigned char u = static_cast<unsigned char>(c);
    // Spaces and line breaks are escaped too, so a target cannot split or fake a log line: a line
    // feed, byte 0x0A, becomes %0A.
    if (u < 0x21 || u > 0x7e) {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Both texts go in without JSON escaping, so they must hold no quotes, backslashes or control
// characters.
std::string ErrorBody(const char* code, const char* message) {
  return std::string("{\"error\":{\"code\":\"") + code + "\",\"message\":\"" + message + "\"}}";
}

}  // namespace

// The header counts only when the TCP peer is a listed proxy; otherwise a client could choose its
// own address. Of "a, b" the last entry, b, is taken, because a proxy appends the peer it saw and
// earlier entries may come from the client. The peer is compared as text, so trustedProxies must
// spell an address the way to_string prints it.
std::string ClientAddress(const std::string& peer, const std::string& forwardedFor, const Config& config) {
  if (forwardedFor.empty()) return peer;
  bool trusted = false;
  for (const std::string& p : config.trustedProxies) trusted = trusted || p == peer;
  if (!trusted) return peer;
  std::string_view last = forwardedFor;
  if (auto comma = last.rfind(','); comma != std::string_view::npos) last = last.substr(comma + 1);
  while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  if (last.empty() || last.size() > 64) return peer;
  for (char c : last)
    if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':')) return peer;
  return std::string(last);
}

// The open connections. Shared with each session, so a session that the
// network threads' queue still holds when the server goes can end safely.
struct Registry {
  std::mutex mutex;
  std::condition_variable closed;
  // Keyed by the session's plain address, so its destructor can still find the entry when the weak
  // pointer has expired. Weak, so that being listed does not keep a session alive.
  std::unordered_map<void*, std::weak_ptr<void>> sessions;
};

// Each network thread runs an event loop of its own, and each connection
// lives on one of them: its handlers never run at once, without a strand,
// and the threads share no queue or lock to take turns on.
struct Loop {
  asio::io_context ioc{1};
  // Keeps run() from returning while the loop has no connection.
  asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
};

struct HttpServer::Impl {
  std::shared_ptr<Registry> registry = std::make_shared<Registry>();
  std::mutex mutex;
  bool started = false, stopped = false;
  // Requests that write, and reads: a disk that holds up the writes (a
  // database flushing its log) leaves the reads their own handlers.
  std::unique_ptr<asio::thread_pool> workers, readers;
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<Loop>> loops;
  // Used only by Accept, on the acceptor's thread, so it needs no lock.
  size_t nextLoop = 0;
  // The acceptor runs on a thread of its own: its accept handler (which
  // accepts again) and the close of a stop never run at once.
  asio::io_context acceptorIoc{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> acceptorWork{acceptorIoc.get_executor()};
  tcp::acceptor acceptor{acceptorIoc};
};

// A session lives as long as a pending handler or a queued request holds a shared pointer to it.
// When a handler returns without starting another operation, the last pointer goes and the
// destructor takes the session off the registry.
class HttpServer::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer& server, tcp::socket socket)
      : server_(server), registry_(server.impl_->registry), connections_(server.connections_), stream_(std::move(socket)) {
    beast::error_code ec;
    auto ep = stream_.socket().remote_endpoint(ec);
    peer_ = ec ? "?" : ep.address().to_string();
  }
  ~Session() {
    {
      std::lock_guard lock(registry_->mutex);
      registry_->sessions.erase(this);
    }
    registry_->closed.notify_all();
  }

  // Apart from the constructor, because shared_from_this works only once a shared pointer owns the
  // object. The dispatch moves the work from the acceptor's thread to the session's own loop.
  void Start() {
    {
      std::lock_guard lock(registry_->mutex);
      registry_->sessions[this] = std::weak_ptr<void>(shared_from_this());
    }
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

  // On stop: a connection waiting for its next request closes now; one with
  // a request under way closes after its answer.
  void StopIfIdle() {
    // Runs on the session's loop, where busy_ changes, so the flag is read without a race.
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->busy_) self->Close();
    });
  }

 private:
  void ReadHeader() {
    if (server_.stopping_) return Close();
    busy_ = false;
    // A parser takes a single message, so each request gets a new one. buffer_ is kept, since it
    // may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // The target is not known yet, so the largest limit applies until OnHeader can set the one for
    // this address.
    parser_->body_limit(server_.api_.config().MaxCommitBodyBytes());
    stream_.expires_after(std::chrono::seconds(server_.api_.config().idleTimeoutSeconds));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) {
      if (ec == http::error::header_limit) return Refuse(431, "header_too_large", "the request's header is too large");
      // A declared length past the largest body of any address.
      if (ec == http::error::body_limit) return Refuse(413, "body_too_large", "the body is larger than this address takes");
      // The client went away, the idle time ran out or a stop closed the socket: nobody is left to
      // answer.
      if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
          ec == asio::error::connection_reset || ec == asio::error::eof)
        return Close();
      server_.log_->debug("unreadable request: {}", ec.message());
      return Refuse(400, "bad_request", "the request is not HTTP/1.1");
    }
    // From here on a stop lets the request finish.
    busy_ = true;
    started_ = std::chrono::steady_clock::now();
    auto& h = parser_->get();
    size_t limit = server_.api_.BodyLimit(std::string(h.method_string()), std::string(h.target()));
    if (parser_->content_length() && *parser_->content_length() > limit)
      return Refuse(413, "body_too_large", "the body is larger than this address takes");
    // A chunked body declares no length, so it passes the check above; this limit stops it during
    // the read and OnBody answers 413.
    parser_->body_limit(limit);
    stream_.expires_after(std::chrono::seconds(server_.api_.config().requestTimeoutSeconds));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (ec == http::error::body_limit) return Refuse(413, "body_too_large", "the body is larger than this address takes");
    if (ec) return Close();
    auto& h = parser_->get();
    Request rq;
    rq.method = std::string(h.method_string());
    rq.target = std::string(h.target());
    rq.authorization = std::string(h[http::field::authorization]);
    rq.body = std::move(h.body());
    rq.remoteAddress =
        ClientAddress(peer_, std::string(h["X-Forwarded-For"]), server_.api_.config());
    keepAlive_ = h.keep_alive();
    version_ = h.version();
    head_ = h.method() == http::verb::head;
    // fetch_add returns the count before this request: with a limit of 4096, the request that
    // finds 4096 is refused and takes its own count back. Running requests count as well as
    // waiting ones, since the count falls only after Handle returns.
    if (server_.queued_.fetch_add(1) >= server_.api_.config().maxQueuedRequests) {
      --server_.queued_;
      method_ = rq.method;
      target_ = rq.target;
      // The body has been read in full, so the connection can stay open for the next request.
      return Refuse(503, "overloaded", "the server is busy; try again", false);
    }
    method_ = rq.method;
    target_ = rq.target;
    asio::thread_pool& handlers = head_ || h.method() == http::verb::get ? *server_.impl_->readers : *server_.impl_->workers;
    asio::post(handlers, [self = shared_from_this(), rq = std::move(rq)]() mutable {
      Response r = self->server_.api_.Handle(rq);
      --self->server_.queued_;
      // The stream and the session's fields belong to the loop's thread, so the answer is written
      // there and not on the handler's.
      asio::post(self->stream_.get_executor(), [self, r = std::move(r)]() mutable { self->Write(std::move(r)); });
    });
  }

  // Answers an unreadable or refused request and closes the connection.
  void Refuse(int status, const char* code, const char* message, bool close = true) {
    Response r;
    r.status = status;
    r.body = ErrorBody(code, message);
    // The rest of the refused request may still be arriving and would be read as the next one, so
    // the connection cannot be reused.
    if (close) {
      keepAlive_ = false;
      refused_ = true;
    }
    // An empty method_ means this request has not been noted for the log yet.
    if (parser_ && method_.empty()) {
      method_ = std::string(parser_->get().method_string());
      target_ = std::string(parser_->get().target());
    }
    // OnHeader can refuse before it sets this; without it a stop would close the connection in the
    // middle of the answer.
    busy_ = true;
    Write(std::move(r));
  }

  void Write(Response r) {
    // Shared with the completion handler, because async_write uses the message until it is done.
    auto res = std::make_shared<http::response<http::string_body>>();
    res->version(version_ ? version_ : 11);
    res->result(static_cast<unsigned>(r.status));
    res->reason(Reason(r.status));
    res->set(http::field::content_type, "application/json");
    res->set(http::field::cache_control, "no-store");
    res->set("X-Content-Type-Options", "nosniff");
    for (auto& [k, v] : r.headers) res->set(k, v);
    res->keep_alive(keepAlive_ && !server_.stopping_);
    size_t bytes = r.body.size();
    if (!head_) res->body() = std::move(r.body);
    res->prepare_payload();
    // A HEAD answer states the length the body would have had. It must follow prepare_payload,
    // which sets the length from the empty body.
    if (head_) res->content_length(bytes);
    status_ = r.status;
    bytes_ = bytes;
    account_ = r.accountId;
    problem_ = std::move(r.problem);
    stream_.expires_after(std::chrono::seconds(server_.api_.config().requestTimeoutSeconds));
    // Logged before it goes, so the line is there once the client has the answer.
    Logged();
    ++server_.answered_;
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
      if (ec) return self->Close();
      if (!res->keep_alive()) return self->refused_ ? self->LingerClose() : self->Close();
      self->ReadHeader();
    });
  }

  void Logged() {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
    server_.log_->info("{} {} {} {} {} {:.1f}ms account={}", peer_, method_.empty() ? "-" : method_,
                       LoggedPath(target_), status_, bytes_, ms, account_);
    if (!problem_.empty()) server_.log_->warn("{} {}: {}", method_, LoggedPath(target_), problem_);
    // Cleared so that a refusal of the next request does not log this one's method and path.
    method_.clear();
    target_.clear();
    problem_.clear();
  }

  // After refusing a request whose body still comes: stop sending, and read
  // what is on its way for a moment before closing, so the client reads the
  // answer instead of a reset.
  void LingerClose() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    // One deadline for the whole drain: Drain does not renew it, so a client that keeps sending is
    // cut off after two seconds, or earlier past 4 MiB.
    stream_.expires_after(std::chrono::seconds(2));
    drain_ = std::make_shared<std::array<char, 16384>>();
    Drain(0);
  }
  void Drain(size_t drained) {
    if (drained > 4 * 1024 * 1024) return Close();
    stream_.async_read_some(asio::buffer(*drain_), [self = shared_from_this(), drained](beast::error_code ec, size_t n) {
      if (ec) return self->Close();
      self->Drain(drained + n);
    });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  // Counts this connection for as long as it lives.
  struct Counted {
    // Only counts down; Accept has already counted the connection up.
    explicit Counted(std::atomic<int>& n) : n_(n) {}
    ~Counted() { --n_; }
    std::atomic<int>& n_;
  };

  HttpServer& server_;
  std::shared_ptr<Registry> registry_;
  Counted connections_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string peer_, method_, target_, problem_;
  bool busy_ = false, keepAlive_ = false, head_ = false, refused_ = false;
  std::shared_ptr<std::array<char, 16384>> drain_;
  unsigned version_ = 11;
  int status_ = 0;
  size_t bytes_ = 0;
  int64_t account_ = 0;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

HttpServer::HttpServer(Api& api, std::shared_ptr<spdlog::logger> log)
    : api_(api), log_(std::move(log)), impl_(std::make_unique<Impl>()) {}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start() {
  const Config& c = api_.config();
  beast::error_code ec;
  auto address = asio::ip::make_address(c.listenAddress, ec);
  if (ec) throw std::runtime_error("cannot listen on \"" + c.listenAddress + "\": not an IP address");
  tcp::endpoint endpoint(address, c.listenPort);
  auto& acc = impl_->acceptor;
  // Each step runs only if the one before succeeded, so `ec` keeps the first failure.
  acc.open(endpoint.protocol(), ec);
  if (!ec) acc.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acc.bind(endpoint, ec);
  if (!ec) acc.listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("cannot listen on " + c.listenAddress + ":" + std::to_string(c.listenPort) + ": " +
                             ec.message());
  // Asked of the socket, because with port 0 the system picks the number.
  port_ = acc.local_endpoint().port();
  impl_->workers = std::make_unique<asio::thread_pool>(size_t(c.workers));
  impl_->readers = std::make_unique<asio::thread_pool>(size_t(c.readWorkers));
  // Set only once listening works: after a throw above, Stop finds nothing started and returns.
  impl_->started = true;

  // At least one, since Accept divides by the number of loops; all must exist before the threads
  // start.
  for (int i = 0; i < std::max(1, c.threads); ++i) impl_->loops.push_back(std::make_unique<Loop>());
  asio::post(impl_->acceptorIoc, [this] { Accept(); });
  impl_->threads.emplace_back([this] { impl_->acceptorIoc.run(); });
  for (auto& loop : impl_->loops) impl_->threads.emplace_back([l = loop.get()] { l->ioc.run(); });
}

void HttpServer::Accept() {
  // Takes the loops in turn: with 4 loops, five accepts use 0, 1, 2, 3 and 0 again.
  Loop& loop = *impl_->loops[impl_->nextLoop++ % impl_->loops.size()];
  // The new socket is bound to `loop`, while this handler runs on the acceptor's own thread.
  impl_->acceptor.async_accept(loop.ioc, [this](beast::error_code ec, tcp::socket s) {
    if (ec == asio::error::operation_aborted || !impl_->acceptor.is_open()) return;
    if (!ec) {
      // Only this thread raises the count, so it cannot pass the limit between the check and the
      // increment.
      if (stopping_ || connections_ >= api_.config().maxConnections) {
        beast::error_code ignored;
        s.close(ignored);
      } else {
        ++connections_;
        std::make_shared<Session>(*this, std::move(s))->Start();
      }
    }
    Accept();
  });
}

void HttpServer::Stop() {
  {
    std::lock_guard lock(impl_->mutex);
    // A second call, such as the destructor's after an explicit Stop, returns at once.
    if (!impl_->started || impl_->stopped) return;
    impl_->stopped = true;
  }
  // Set before the sessions are collected, so one that finishes a request meanwhile closes instead
  // of waiting for another.
  stopping_ = true;
  asio::post(impl_->acceptorIoc, [this] {
    beast::error_code ec;
    impl_->acceptor.close(ec);
  });
  Registry& reg = *impl_->registry;
  // The sessions are called and released outside the lock, because a session's destructor takes
  // the same mutex.
  std::vector<std::shared_ptr<Session>> live;
  {
    std::lock_guard lock(reg.mutex);
    for (auto& [p, weak] : reg.sessions)
      if (auto s = weak.lock()) live.push_back(std::static_pointer_cast<Session>(s));
  }
  for (auto& s : live) s->StopIfIdle();
  // These pointers would keep the sessions registered, and the wait below would always run its
  // full time.
  live.clear();
  {
    std::unique_lock lock(reg.mutex);
    reg.closed.wait_for(lock, std::chrono::seconds(api_.config().stopSeconds), [&] { return reg.sessions.empty(); });
  }
  impl_->acceptorWork.reset();
  impl_->acceptorIoc.stop();
  for (auto& loop : impl_->loops) {
    loop->work.reset();
    loop->ioc.stop();
  }
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
  // Requests already handed to the pools are still run to their end, but the loops have stopped,
  // so their answers are no longer sent.
  impl_->workers->join();
  impl_->readers->join();
}

}  // namespace wz::server
