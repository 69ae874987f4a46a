/*
 * Runs web requests through the browser's fetch and reports each result to the request's onDone
 * from the event loop. Start files the request under a fresh id, and the browser's callbacks carry
 * only that id, which TransferOf looks up through gClient. Success, error and an oversized answer
 * all end in Finish, which removes the entry before it calls onDone. A callback whose transfer has
 * already been removed finds no entry and does nothing.
 */
#include "platform/browser/fetch_client.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <utility>

namespace wz::browser {
namespace {
// The client the transfers belong to: one per host, and the browser's
// callbacks carry only the transfer's id.
FetchClient* gClient = nullptr;

bool WebAddress(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

uint64_t IdOf(emscripten_fetch_t* fetch) { return uint64_t(reinterpret_cast<uintptr_t>(fetch->userData)); }
}  // namespace

// gClient is cleared only when it still points here, because another client's Start may have taken
// it over.
FetchClient::~FetchClient() {
  Stop();
  if (gClient == this) gClient = nullptr;
}

uint64_t FetchClient::Start(HttpRequest request) {
  // Ids begin at 1, so 0 can't be mistaken for a transfer.
  if (stopped_) return 0;
  gClient = this;
  const uint64_t id = nextId_++;
  if (!WebAddress(request.url)) {
    // Answered like any failed transfer: later, from the event loop.
    Transfer& t = transfers_[id];
    t.refused = request.url.rfind("file:", 0) == 0 ? "refused: a page cannot read files"
                                                   : "refused: not an http or https address";
    t.request = std::move(request);
    // The zero delay lets Start return the id before onDone can run. The lambda captures nothing
    // and looks the id up again, since Cancel or Stop may have removed the entry in between.
    emscripten_async_call(
        [](void* arg) {
          const uint64_t id = uint64_t(reinterpret_cast<uintptr_t>(arg));
          if (!gClient) return;
          auto it = gClient->transfers_.find(id);
          if (it == gClient->transfers_.end()) return;
          HttpResult r;
          r.error = it->second.refused;
          gClient->Finish(id, std::move(r));
        },
        reinterpret_cast<void*>(uintptr_t(id)), 0);
    return id;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  // Seconds become milliseconds, so 2.5 gives 2500; zero or less sets no time limit.
  attr.timeoutMSecs = request.timeoutSeconds > 0 ? (unsigned long)(request.timeoutSeconds * 1000) : 0;
  attr.onsuccess = &FetchClient::OnSuccess;
  attr.onerror = &FetchClient::OnError;
  attr.onprogress = &FetchClient::OnProgress;
  attr.userData = reinterpret_cast<void*>(uintptr_t(id));
  // The entry is stored before the fetch begins, so a callback can find it. The address is read
  // from the stored request because the parameter has been moved from.
  Transfer& t = transfers_[id];
  t.request = std::move(request);
  t.fetch = emscripten_fetch(&attr, t.request.url.c_str());
  return id;
}

void FetchClient::Cancel(uint64_t id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  if (it->second.fetch) emscripten_fetch_close(it->second.fetch);
  transfers_.erase(it);
}

void FetchClient::Stop() {
  stopped_ = true;
  for (auto& [id, t] : transfers_)
    if (t.fetch) emscripten_fetch_close(t.fetch);
  transfers_.clear();
}

HttpResult FetchClient::Fetch(const std::string&, double, long long) {
  HttpResult r;
  r.error = "a page cannot wait for the network";
  return r;
}

// Closing the fetch frees its data, so callers copy the body into the result first. onDone is
// moved out because erasing the entry would destroy it, and it is called last so that it can start
// or cancel transfers without upsetting this one.
void FetchClient::Finish(uint64_t id, HttpResult result) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  std::function<void(HttpResult)> onDone = std::move(it->second.request.onDone);
  if (it->second.fetch) emscripten_fetch_close(it->second.fetch);
  transfers_.erase(it);
  if (onDone) onDone(std::move(result));
}

FetchClient::Transfer* FetchClient::TransferOf(emscripten_fetch_t* fetch) {
  if (!gClient) return nullptr;
  auto it = gClient->transfers_.find(IdOf(fetch));
  return it == gClient->transfers_.end() ? nullptr : &it->second;
}

void FetchClient::OnSuccess(emscripten_fetch_t* fetch) {
  Transfer* transfer = TransferOf(fetch);
  if (!transfer) return;
  HttpResult r;
  r.status = fetch->status;
  // An answer of exactly maxBytes still succeeds; one byte more is TooLarge and its body is
  // dropped.
  if (fetch->numBytes > uint64_t(transfer->request.maxBytes)) {
    r.kind = HttpResult::Kind::TooLarge;
    r.error = "the answer passed " + std::to_string(transfer->request.maxBytes) + " bytes";
  } else {
    r.kind = HttpResult::Kind::Success;
    r.body.assign(fetch->data, size_t(fetch->numBytes));
  }
  gClient->Finish(IdOf(fetch), std::move(r));
}

void FetchClient::OnError(emscripten_fetch_t* fetch) {
  Transfer* transfer = TransferOf(fetch);
  if (!transfer) return;
  HttpResult r;
  r.status = fetch->status;
  if (fetch->status >= 400) {
    r.kind = HttpResult::Kind::HttpError;
    // An error page over the limit is left out, but the result stays an HttpError with its status.
    if (fetch->data && fetch->numBytes <= uint64_t(transfer->request.maxBytes))
      r.body.assign(fetch->data, size_t(fetch->numBytes));
    r.error = "HTTP status " + std::to_string(fetch->status);
  } else {
    // The browser tells no more: refused, unresolved, timed out, or kept
    // from the page by the other origin's rules.
    r.error = fetch->statusText[0] ? std::string(fetch->statusText) : std::string("no answer");
  }
  gClient->Finish(IdOf(fetch), std::move(r));
}

void FetchClient::OnProgress(emscripten_fetch_t* fetch) {
  Transfer* transfer = TransferOf(fetch);
  if (!transfer) return;
  const uint64_t cap = uint64_t(transfer->request.maxBytes);
  // The announced size can end a transfer early: with a cap of 1000, a total of 5000 stops it at
  // once. A server that announces no length leaves the total at 0, so the bytes received so far
  // are checked too, and 600 + 500 passes the cap.
  if (fetch->totalBytes <= cap && fetch->dataOffset + fetch->numBytes <= cap) return;
  HttpResult r;
  r.kind = HttpResult::Kind::TooLarge;
  r.status = fetch->status;
  r.error = "the answer passed " + std::to_string(cap) + " bytes";
  gClient->Finish(IdOf(fetch), std::move(r));
}

}  // namespace wz::browser
