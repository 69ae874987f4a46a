/*
 * Runs HTTP transfers through libcurl, in the background on one thread or blocking in Fetch. Start
 * queues a Transfer and wakes the thread; Loop adds it to the multi handle, drops cancelled ones
 * and passes each finished result to onDone on that same thread. mutex_ guards the queues and is
 * free during onDone, so a callback may call Start; calling_ is held then, so a callback must not
 * call Cancel.
 */
#include "platform/net/http_worker.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>

#include "platform/app.h"

namespace wz::net {
namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One body being received.
struct Sink {
  std::string body;
  long long maxBytes = 0;
  bool tooLarge = false;
};

// Returning 0 for a chunk that is not empty makes libcurl abort the transfer. With maxBytes 10 and
// 8 bytes held, a chunk of 3 would make 11 and is refused whole; a chunk of 2 still fits.
size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->body.size() + n > size_t(sink->maxBytes)) {
    sink->tooLarge = true;
    return 0;  // ends the transfer
  }
  sink->body.append(data, n);
  return n;
}

void Configure(CURL* h, const std::string& url, double timeoutSeconds, Sink& sink, char* errorBuffer) {
  // libcurl reads a timeout of 0 as none at all, so the floor is 1 ms: 0.0004 s rounds to 0 and
  // becomes 1.
  long timeoutMs = std::max(1L, std::lround(timeoutSeconds * 1000));
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // "file" is left out here, so a server cannot redirect a request to a local file.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 10000L));
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink.maxBytes));
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // the cap counts the unpacked bytes
  curl_easy_setopt(h, CURLOPT_USERAGENT, "WobbleZoo/" WOBBLE_VERSION);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  errorBuffer[0] = '\0';
}

HttpResult Finish(CURL* h, CURLcode code, Sink& sink, const char* errorBuffer) {
  HttpResult r;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
  // Tested first, because a transfer cut off by Write also ends with an error code and would
  // otherwise count as a connection error.
  if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    r.kind = HttpResult::Kind::TooLarge;
    r.error = "the answer is larger than " + std::to_string(sink.maxBytes) + " bytes";
  } else if (code != CURLE_OK) {
    r.kind = HttpResult::Kind::ConnectionError;
    r.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  } else if (r.status >= 400) {
    r.kind = HttpResult::Kind::HttpError;
    r.error = "the server answered " + std::to_string(r.status);
    r.body = std::move(sink.body);
  } else {
    r.kind = HttpResult::Kind::Success;
    r.body = std::move(sink.body);
  }
  return r;
}

}  // namespace

// libcurl keeps raw pointers to the sink, the error buffer and the Transfer itself, so a Transfer
// must stay at one address until its easy handle is cleaned up; the shared pointers see to that.
struct HttpWorker::Transfer {
  uint64_t id = 0;
  HttpRequest request;
  Sink sink;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CURL* easy = nullptr;
  std::atomic<bool> cancelled{false};
};

uint64_t HttpWorker::Start(HttpRequest request) {
  GlobalInit();
  auto t = std::make_shared<Transfer>();
  t->request = std::move(request);
  t->sink.maxBytes = std::max(1LL, t->request.maxBytes);
  std::lock_guard lock(mutex_);
  if (stopping_) return 0;
  if (!thread_.joinable()) {
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { Loop(); });
  }
  t->id = nextId_++;
  incoming_.push_back(t);
  all_.push_back(t);
  Wake();
  return t->id;
}

void HttpWorker::Cancel(uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    for (auto& t : all_)
      if (t->id == id) t->cancelled = true;
    cancelled_.push_back(id);
    // Once stopping_ is set the thread may already have freed the multi handle, so it must not be
    // woken.
    if (!stopping_) Wake();
  }
  // A callback already under way finishes before Cancel returns.
  std::lock_guard calling(calling_);
}

void HttpWorker::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    if (thread_.joinable()) Wake();
  }
  if (thread_.joinable()) thread_.join();
}

void HttpWorker::Wake() { curl_multi_wakeup(static_cast<CURLM*>(multi_)); }

void HttpWorker::Loop() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::vector<std::shared_ptr<Transfer>> active;
  auto drop = [&](std::shared_ptr<Transfer>& t) {
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    t->easy = nullptr;
  };
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      // New transfers are added before cancellations are applied: the cancelled ids are forgotten
      // after this pass, so one started and cancelled between two passes must already be in
      // `active` to be found.
      for (auto& t : incoming_) {
        t->easy = curl_easy_init();
        Configure(t->easy, t->request.url, t->request.timeoutSeconds, t->sink, t->errorBuffer);
        curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t.get());
        curl_multi_add_handle(multi, t->easy);
        active.push_back(t);
      }
      incoming_.clear();
      for (uint64_t id : cancelled_) {
        for (auto& t : active)
          if (t->id == id && t->easy) drop(t);
        std::erase_if(all_, [&](const auto& t) { return t->id == id; });
      }
      cancelled_.clear();
      std::erase_if(active, [](const auto& t) { return t->easy == nullptr; });
    }
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* raw = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
      auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t.get() == raw; });
      if (it == active.end()) continue;
      std::shared_ptr<Transfer> t = *it;
      // The result is taken before drop, since removing the handle invalidates `msg`.
      HttpResult result = Finish(t->easy, msg->data.result, t->sink, t->errorBuffer);
      drop(t);
      active.erase(it);
      {
        std::lock_guard calling(calling_);
        // Cancel sets the flag before it takes calling_, so it either waits for this call to end
        // or prevents it.
        if (!t->cancelled && t->request.onDone) t->request.onDone(std::move(result));
      }
      // Only now: a Cancel meanwhile still finds it and waits for the callback.
      std::lock_guard lock(mutex_);
      std::erase_if(all_, [&](const auto& x) { return x.get() == t.get(); });
    }
    // Sleeps for up to a second. Wake ends the sleep early, and a wake-up sent just before the
    // poll makes it return at once, so newly queued work is not left waiting.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  for (auto& t : active)
    if (t->easy) drop(t);
  curl_multi_cleanup(multi);
}

// Uses a handle of its own outside the multi handle, so Stop and Cancel do not cut it short; only
// the timeout bounds the wait.
HttpResult HttpWorker::Fetch(const std::string& url, double timeoutSeconds, long long maxBytes) {
  GlobalInit();
  CURL* h = curl_easy_init();
  Sink sink;
  sink.maxBytes = std::max(1LL, maxBytes);
  char errorBuffer[CURL_ERROR_SIZE];
  Configure(h, url, timeoutSeconds, sink, errorBuffer);
  CURLcode code = curl_easy_perform(h);
  HttpResult r = Finish(h, code, sink, errorBuffer);
  curl_easy_cleanup(h);
  return r;
}

}  // namespace wz::net
