/*
 * Keeps saved games, scores, achievement progress and the sign-in in step with an HTTP server that
 * may be out of reach. What the game reports goes into state_ and through Persist to the disk
 * first; Pump, run by Tick, then uploads it one item at a time. Most requests go through Authed,
 * which gets a session from WithSession and sends with Raw. The HTTP and disk threads hand their
 * results to Deliver, and Tick runs them, so state_ has no lock: the other methods must be called
 * on the thread that calls Tick.
 */
#include "platform/online/online_games_services.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/atomic_file.h"
#include "platform/crypto.h"
#include "platform/file_read.h"
#include "platform/local/stand_in_texts.h"
#include "platform/log.h"
#include "platform/online/online_panel.h"
#include "platform/time.h"

namespace wz::online {

using namespace games_services;
using nlohmann::json;

namespace {

// Wall clock, because a session's expiry comes from the server as Unix time; the waits between
// uploads use Tick's `now` instead. If the device's clock is wrong, a session may be used too
// long, and Authed then renews it on the 401.
int64_t UnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Base64url without padding of `n` random bytes: the alphabet of ids.
std::string RandomId(size_t n) {
  // 18 bytes give 24 characters with no padding; 16 give 24 of which the last two are '=' and are
  // cut, leaving 22.
  std::string s = crypto::Base64Encode(crypto::RandomBytes(n));
  for (char& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

// A session is renewed this long before the server would end it.
constexpr int64_t kRenewAheadMs = 60'000;
// The wait between tries doubles up to this, in the unit of Tick's `now`.
constexpr double kLongestBackoff = 60;

const char* Name(SignInStatus s) {
  switch (s) {
    case SignInStatus::Success:
      return "success";
    case SignInStatus::InternalError:
      return "failed";
    case SignInStatus::Canceled:
      return "cancelled";
  }
  // Reached only by a value outside the cases above; with no `default` there, a compiler can warn
  // when a new status is added.
  return "?";
}

}  // namespace

std::string OnlineGamesServices::CheckedServer(const std::string& address, std::string& why) {
  std::string a = address;
  while (!a.empty() && a.back() == '/') a.pop_back();
  // `start` is where the host begins and also tells the scheme: 7 for http, 8 for https, 0 for
  // neither. The scheme must be in lower case.
  size_t start = a.rfind("http://", 0) == 0 ? 7 : a.rfind("https://", 0) == 0 ? 8 : 0;
  if (start == 0) {
    why = "is not an http:// or https:// address";
    return "";
  }
  if (a.size() == start || a.size() > 300) {
    why = "names no server";
    return "";
  }
  // Only characters of a host, a port or a bracketed IPv6 address pass. A path, a query or a user
  // name before '@' stops here, which lets the host check below simply cut at the first ':'.
  for (size_t i = start; i < a.size(); ++i) {
    const char c = a[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' ||
          c == ':' || c == '[' || c == ']')) {
      why = "holds more than a server and its port";
      return "";
    }
  }
  // The device's secret and its session go in every request: in the clear
  // only to this machine.
  if (start == 7) {
    std::string host = a.substr(start);
    // An IPv6 host has colons of its own, so it is cut after the bracket: "[::1]:8080" gives
    // "[::1]", while "localhost:8080" gives "localhost". The whole host is compared, so
    // "localhost.example" does not pass as this machine.
    if (host.front() == '[')
      host = host.substr(0, host.find(']') + 1);
    else
      host = host.substr(0, host.find(':'));
    if (host != "127.0.0.1" && host != "localhost" && host != "[::1]") {
      why = "would send the device's secret unencrypted: use https:// (http:// is for this machine only)";
      return "";
    }
  }
  return a;
}

// Reads the device file at once, so the saved state is there before the first Tick. The address
// loses its trailing slashes first, because it is compared with the one in the file and put in
// front of each request's path.
OnlineGamesServices::OnlineGamesServices(Options options, std::shared_ptr<HttpClient> http,
                                         std::unique_ptr<TaskLane> disk)
    : options_(std::move(options)), http_(std::move(http)), disk_(std::move(disk)) {
  while (!options_.server.empty() && options_.server.back() == '/') options_.server.pop_back();
  // An empty path_ means nothing is kept on disk; Persist then goes straight to its callback.
  if (!options_.dataDir.empty() && options_.canSave) path_ = options_.dataDir + "/" + DeviceState::FILE_NAME;
  if (!path_.empty()) {
    FileRead file = ReadFileAtMost(path_, DeviceState::kMaxFileBytes);
    if (file.ok()) {
      std::string why;
      if (auto read = DeviceState::Read(file.bytes, why)) {
        // An id, a session and save versions mean something only to the server that knows them, so
        // the state of another server is not taken over. The next Persist writes the new state
        // over that file.
        if (read->server == options_.server)
          state_ = std::move(*read);
        else
          log::Info("Online games services: {} belongs to another server; this device starts anew with {}",
                    DeviceState::FILE_NAME, options_.server);
      } else {
        // The unreadable text stays on disk until the next Persist replaces it.
        log::Error("Online games services: {} {}; this device starts anew", path_, why);
      }
    } else if (file.status != FileRead::Status::Missing) {
      log::Error("Online games services: {} {}; this device starts anew", path_, file.why);
    }
  }
  // Set on every path, since a state that starts anew has no address yet and the next run compares
  // it.
  state_.server = options_.server;
}

OnlineGamesServices::~OnlineGamesServices() { Stop(); }

// May be called more than once; the destructor calls it too. stopped_ is set first, so that Raw
// starts nothing more and Tick runs nothing more. Writes already queued get up to five seconds to
// reach the disk before the lane is stopped.
void OnlineGamesServices::Stop() {
  if (stopped_) return;
  stopped_ = true;
  for (uint64_t id : inFlight_) http_->Cancel(id);
  inFlight_.clear();
  if (disk_) {
    disk_->WaitIdle(std::chrono::seconds(5));
    disk_->Stop();
  }
}

// The way from the HTTP and disk threads back to Tick's thread. The functions run in the order
// they were delivered.
void OnlineGamesServices::Deliver(std::function<void()> fn) {
  std::lock_guard lock(inboxMutex_);
  inbox_.push_back(std::move(fn));
}

// The game's callbacks are handed to Engine::Post and not called from here, so a game that calls
// back into this class does not do so in the middle of one of its methods.
void OnlineGamesServices::Answer(std::function<void()> answer) { Engine::Post(std::move(answer)); }

// Only logs. The caller still has to answer whoever waits, and an upload has to call Backoff.
void OnlineGamesServices::Refused(const std::string& what, const std::string& why) const {
  log::Warning("Online games services: the server's answer to {} {}; it is refused", what, why);
}

void OnlineGamesServices::Tick(double now) {
  // Set before the delivered functions run, because Backoff counts from it.
  now_ = now;
  if (stopped_) return;
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard lock(inboxMutex_);
    // Taken out under the lock and run without it: a delivered function may itself lead to
    // Deliver, which takes the same lock. What is delivered meanwhile waits for the next Tick.
    ready.swap(inbox_);
  }
  for (auto& fn : ready) fn();
  Pump();
}

// --- requests ----------------------------------------------------------------

void OnlineGamesServices::Raw(const std::string& method, const std::string& path, const std::string& body,
                              bool withToken, Then then, double timeout) {
  HttpRequest request;
  request.url = options_.server + path;
  request.method = method;
  request.body = body;
  // A timeout of 0 stands for the one in the options.
  request.timeoutSeconds = timeout > 0 ? timeout : options_.timeoutSeconds;
  request.maxBytes = kMaxAnswerBytes;
  request.headers = {"Accept: application/json"};
  if (!body.empty()) request.headers.push_back("Content-Type: application/json");
  if (withToken) request.headers.push_back("Authorization: Bearer " + state_.token);
  // onDone is built before Start gives the id, so the id is shared and filled in afterwards. The
  // delivered function reads it from Tick, on the thread that called Raw, so the id is in
  // inFlight_ by then, however fast the answer came.
  auto id = std::make_shared<uint64_t>(0);
  // Classified on the HTTP thread; acted on from Tick.
  request.onDone = [this, then, id](HttpResult r) {
    Reply reply;
    reply.status = r.status;
    reply.why = r.error;
    switch (r.kind) {
      case HttpResult::Kind::Success:
        reply.kind = Reply::Kind::Ok;
        reply.body = std::move(r.body);
        break;
      case HttpResult::Kind::HttpError:
        if (auto e = ReadError(r.body)) reply.code = e->code;
        // The kinds decide what callers do: 503 and 429 are tried again later, 401 leads to a new
        // session, 409 may be settled by UploadCommit, and any other status, such as 404, counts
        // as a refusal that a retry would not change.
        reply.kind = r.status == 409   ? Reply::Kind::Conflict
                     : r.status == 401 ? Reply::Kind::Unauthorized
                     : r.status == 429 || r.status >= 500 ? Reply::Kind::Retry
                                                          : Reply::Kind::Refused;
        reply.body = std::move(r.body);
        break;
      case HttpResult::Kind::TooLarge:
        reply.kind = Reply::Kind::Refused;
        reply.code = "too_large";
        break;
      case HttpResult::Kind::ConnectionError:
        // The code stays empty here, which tells a server that was not reached from one that gave
        // a reason.
        reply.kind = Reply::Kind::Retry;
        break;
    }
    Deliver([this, then, id, reply = std::move(reply)] {
      inFlight_.erase(*id);
      if (reply.code == "too_large") Refused(reply.why.empty() ? "a request" : "a request", "is too large");
      // Any answer but Retry shows the server is there and ends the waiting. It comes before
      // `then`, so that a Backoff made by `then` is not wiped out; that one starts again from the
      // shortest wait.
      if (reply.kind != Reply::Kind::Retry) Answered();
      then(reply);
    });
  };
  *id = stopped_ ? 0 : http_->Start(std::move(request));
  if (*id == 0) {
    // The app is ending: answered as the server not answering.
    Deliver([then] { then(Reply{}); });
    return;
  }
  inFlight_.insert(*id);
}

// Sends with a session and repeats the request at most once: `renewed` is true on the second try,
// so a server that keeps answering 401 cannot cause a loop. `then` gets the failure of the sign-in
// or the reply to the request. `timeout` applies to the sign-in and to the request separately, so
// the two together can take twice as long.
void OnlineGamesServices::Authed(const std::string& method, const std::string& path, const std::string& body,
                                 Then then, bool renewed, double timeout) {
  WithSession([this, method, path, body, then, renewed, timeout](const Reply* failure) {
    if (failure) {
      then(*failure);
      return;
    }
    Raw(method, path, body, true, [this, method, path, body, then, renewed, timeout](const Reply& r) {
      if (r.kind == Reply::Kind::Unauthorized && !renewed && r.code != "wrong_secret") {
        // Expired or forgotten: a new session with the device's secret, once.
        state_.token.clear();
        Authed(method, path, body, then, true, timeout);
        return;
      }
      then(r);
    }, timeout);
  }, timeout);
}

// The time limit for reads that can fall back on what the device holds. With 10 seconds in the
// options a device that signed in before waits 3, with 2 it waits 2; a device that never did gets
// 0, which Raw takes as the full time.
double OnlineGamesServices::DeviceReadLimit() const {
  constexpr double kDeviceRead = 3;
  return state_.signedIn ? std::min(options_.timeoutSeconds, kDeviceRead) : 0;
}

// Makes the id and the secret together if either is missing; a half-filled pair is replaced. The
// token and the signed-in mark belonged to the old id, so they go too.
void OnlineGamesServices::EnsureDevice() {
  if (!state_.deviceId.empty() && !state_.deviceSecret.empty()) return;
  state_.deviceId = RandomId(16);      // 22 characters
  state_.deviceSecret = RandomId(32);  // 43 characters, 256 bits
  state_.token.clear();
  state_.signedIn = false;
}

// Changes only the memory; the caller has to Persist.
void OnlineGamesServices::TookSession(const Session& s) {
  state_.token = s.token;
  state_.tokenExpiresUnixMs = s.expiresAtUnixMs;
  state_.displayName = s.displayName;
  state_.signedIn = true;
}

// Runs `go` with null once there is a session, or with the failure of the sign-in. With a token
// still good for over a minute `go` runs inside this call, otherwise from a later Tick. The
// failure is a local of the sign-in's callback, so `go` must copy what it wants to keep.
void OnlineGamesServices::WithSession(std::function<void(const Reply*)> go, double timeout) {
  if (!state_.token.empty() && state_.tokenExpiresUnixMs > UnixMs() + kRenewAheadMs) {
    go(nullptr);
    return;
  }
  sessionWaiters_.push_back(std::move(go));
  // Requests that come during a sign-in share it and its time limit; a second sign-in is not sent.
  if (signingIn_) return;
  signingIn_ = true;
  EnsureDevice();
  json body = {{"deviceId", state_.deviceId}, {"deviceSecret", state_.deviceSecret}};
  // Sent with Raw and without a token: Authed would come back here for a session.
  Raw("POST", "/v1/sessions", body.dump(), false, [this](const Reply& r) {
    signingIn_ = false;
    Reply failure = r;
    bool ok = false;
    if (r.kind == Reply::Kind::Ok) {
      std::string why;
      if (auto s = ReadSession(r.body, why)) {
        TookSession(*s);
        Persist();
        ok = true;
      } else {
        Refused("a sign-in", why);
        // An unreadable session came with kind Ok; left so, the waiters would take the failure for
        // a success.
        failure.kind = Reply::Kind::Refused;
      }
    } else if (r.code == "wrong_secret") {
      // The server knows this device with another secret: it can never sign
      // in as it is, so the next sign-in makes the device anew.
      log::Error("Online games services: the server knows this device with another secret; it signs in anew");
      state_.deviceId.clear();
      state_.deviceSecret.clear();
      // This also holds Pump back, so what waits is not uploaded until a later call has signed the
      // new device in.
      state_.signedIn = false;
      Persist();
    }
    // Moved out before the loop, because a waiter may call WithSession again and add itself to the
    // list.
    auto waiters = std::move(sessionWaiters_);
    sessionWaiters_.clear();
    for (auto& w : waiters) w(ok ? nullptr : &failure);
  }, timeout);
}

// --- the device file -----------------------------------------------------------

void OnlineGamesServices::Persist(std::function<void()> then) {
  if (path_.empty() || !disk_) {
    if (then) then();
    return;
  }
  // Written to text here, on the caller's thread, so the disk lane works on a copy and never reads
  // state_ while it changes. Each call writes the state as it is now, so a change has to be made
  // before Persist.
  std::string text = state_.Write();
  const bool ran = disk_->Run([this, text = std::move(text), then = std::move(then)] {
    // `then` follows the write whether it worked or not; a failure shows only in the log, once
    // when writing begins to fail and once when it works again.
    const bool ok = WriteFileAtomically(path_, text);
    Deliver([this, ok, then] {
      if (!ok && !writeFailed_)
        log::Error("Online games services: {} cannot be written; what waits for the server may be lost", path_);
      else if (ok && writeFailed_)
        log::Info("Online games services: {} can be written again", path_);
      writeFailed_ = !ok;
      if (then) then();
    });
  });
  if (!ran) {
    // The lane is stopping (the app ends): answered all the same.
    if (then) Deliver(then);
  }
}

// --- sign-in ---------------------------------------------------------------------

void OnlineGamesServices::SignIn(bool silent, std::function<void(SignInStatus)> done) {
  // signedIn_ says whether the game may use the service in this run, state_.signedIn whether the
  // server ever took this device. An interactive try that fails leaves signedIn_ as it was; a
  // silent one clears it.
  auto finish = [this, silent, done](SignInStatus status) {
    if (status == SignInStatus::Success)
      signedIn_ = true;
    else if (silent)
      signedIn_ = false;
    log::Info("Online games services: sign-in at {}: {}", options_.server, Name(status));
    Answer([done, status] {
      if (done) done(status);
    });
  };
  if (!activated_) {
    finish(SignInStatus::InternalError);
    return;
  }
  // Before the check below, because it clears state_.signedIn when the id or the secret is
  // missing.
  EnsureDevice();
  if (state_.signedIn) {
    // Signed in on this device before: the session is the device's, also
    // while the server cannot be reached (it is renewed when it answers).
    finish(SignInStatus::Success);
    return;
  }
  WithSession([this, finish](const Reply* failure) {
    if (failure) {
      finish(SignInStatus::InternalError);
      return;
    }
    Persist();
    finish(SignInStatus::Success);
  });
}

void OnlineGamesServices::SignInSilently(std::function<void(SignInStatus)> done) { SignIn(true, std::move(done)); }

void OnlineGamesServices::SignInInteractively(std::function<void(SignInStatus)> done) {
  SignIn(false, std::move(done));
}

// --- saved games -------------------------------------------------------------------

SavedGame OnlineGamesServices::Game(const SaveMeta& m) {
  SavedGame g;
  g.name = m.name;
  g.description = m.description;
  g.playedTime = PlayedTime(m.playedTimeMs);
  g.modifiedUnixMs = m.modifiedUnixMs;
  g.version = m.version;
  return g;
}

// The saved game as this device knows it: the server's last data with the waiting commit laid over
// it. The version and the time of change stay the server's. The played time is the larger one, so
// 540000 ms waiting over 600000 ms known shows 600000. A name in neither map gives an open game
// with nothing but its name.
SavedGame OnlineGamesServices::DeviceView(const std::string& name) const {
  SaveMeta meta;
  meta.name = name;
  if (auto known = state_.saves.find(name); known != state_.saves.end()) meta = known->second.meta;
  if (auto pending = state_.commits.find(name); pending != state_.commits.end()) {
    meta.playedTimeMs = std::max(meta.playedTimeMs, pending->second.playedTimeMs);
    meta.description = pending->second.description;
  }
  SavedGame g = Game(meta);
  g.isOpen = true;
  return g;
}

void OnlineGamesServices::FetchAllSavedGames(DataSource source,
                                             std::function<void(RequestStatus, std::vector<SavedGame>)> done) {
  auto answer = [done](RequestStatus status, std::vector<SavedGame> games) {
    Answer([done, status, games = std::move(games)] {
      if (done) done(status, games);
    });
  };
  if (!signedIn_) {
    answer(RequestStatus::AuthenticationError, {});
    return;
  }
  // What the device knows: the server's saves as last seen, and those only
  // this device has committed so far.
  auto onDevice = [this] {
    std::vector<SavedGame> games;
    for (const auto& [name, s] : state_.saves) games.push_back(Game(s.meta));
    for (const auto& [name, c] : state_.commits)
      if (!state_.saves.count(name)) games.push_back(DeviceView(name));
    return games;
  };
  // The server is asked first in either mode; `source` matters only when it does not answer. A
  // refusal or a failed sign-in does not fall back on the device's list.
  Authed("GET", "/v1/saves", "", [this, source, answer, onDevice](const Reply& r) {
    if (r.kind == Reply::Kind::Ok) {
      std::string why;
      if (auto list = ReadSaveList(r.body, why)) {
        std::vector<SavedGame> games;
        for (const SaveMeta& m : *list) games.push_back(Game(m));
        // A game whose first commit is still waiting is unknown to the server and would be missing
        // from the list.
        for (const auto& entry : state_.commits) {
          const std::string& name = entry.first;
          if (std::none_of(games.begin(), games.end(), [&](const SavedGame& g) { return g.name == name; }))
            games.push_back(DeviceView(name));
        }
        answer(RequestStatus::Success, std::move(games));
      } else {
        Refused("a list of saved games", why);
        answer(RequestStatus::InternalError, {});
      }
    } else if (r.kind == Reply::Kind::Retry && source == DataSource::ReadCacheOrNetwork) {
      answer(RequestStatus::Success, onDevice());
    } else {
      answer(r.kind == Reply::Kind::Retry          ? RequestStatus::TimeoutError
             : r.kind == Reply::Kind::Unauthorized ? RequestStatus::AuthenticationError
                                                   : RequestStatus::InternalError,
             {});
    }
  }, false, DeviceReadLimit());
}

// The conflict strategy is not used: conflicts come up when a commit is uploaded, and UploadCommit
// settles them by played time.
void OnlineGamesServices::OpenSavedGame(const std::string& name, DataSource source, ConflictStrategy,
                                        std::function<void(RequestStatus, SavedGame)> done) {
  auto answer = [done](RequestStatus status, SavedGame game) {
    Answer([done, status, game = std::move(game)] {
      if (done) done(status, game);
    });
  };
  if (!signedIn_) {
    answer(RequestStatus::AuthenticationError, {});
    return;
  }
  // The name becomes part of the request's path, so it is checked before anything is sent.
  if (!IsSaveName(name)) {
    answer(RequestStatus::BadInputError, {});
    return;
  }
  // Once read from the server in this run, or with a commit of this device
  // on the way, the device's view is the newest this device can know: a
  // commit of another device meanwhile comes back as a conflict and is settled.
  if (fresh_.count(name) || state_.commits.count(name)) {
    answer(RequestStatus::Success, DeviceView(name));
    return;
  }
  Authed("GET", "/v1/saves/" + name + "/data", "", [this, name, source, answer](const Reply& r) {
    if (r.kind == Reply::Kind::Ok) {
      std::string why;
      auto read = ReadSaveData(r.body, why);
      // Data under another name must not be filed under this one.
      if (read && read->meta.name != name) {
        read.reset();
        why = "names another saved game";
      }
      if (!read) {
        Refused("an open", why);
        answer(RequestStatus::InternalError, {});
        return;
      }
      fresh_.insert(name);
      // Version 0 stands for no such save on the server, so the copy on the device goes as well.
      if (read->meta.version == 0)
        state_.saves.erase(name);
      else if (state_.saves.count(name) || state_.saves.size() < DeviceState::kMaxSaves)
        state_.saves[name] = std::move(*read);
      Persist();
      answer(RequestStatus::Success, DeviceView(name));
    } else if (r.kind == Reply::Kind::Retry && source == DataSource::ReadCacheOrNetwork) {
      // Not added to fresh_, so the next open asks the server again.
      answer(RequestStatus::Success, DeviceView(name));
    } else {
      answer(r.kind == Reply::Kind::Retry          ? RequestStatus::TimeoutError
             : r.kind == Reply::Kind::Unauthorized ? RequestStatus::AuthenticationError
                                                   : RequestStatus::InternalError,
             {});
    }
  }, false, DeviceReadLimit());
}

// Answers from memory without a request; the game has to be open, since opening is what brings the
// data here. A waiting commit comes before the server's data because it is newer. A game with
// neither gives Success and no bytes, which is how a new one reads.
void OnlineGamesServices::ReadSavedGameData(const SavedGame& game,
                                            std::function<void(RequestStatus, std::vector<uint8_t>)> done) {
  RequestStatus status = RequestStatus::Success;
  std::vector<uint8_t> bytes;
  if (!signedIn_)
    status = RequestStatus::AuthenticationError;
  else if (!game.isOpen || !IsSaveName(game.name))
    status = RequestStatus::BadInputError;
  else if (auto pending = state_.commits.find(game.name); pending != state_.commits.end())
    bytes = pending->second.data;
  else if (auto known = state_.saves.find(game.name); known != state_.saves.end())
    bytes = known->second.data;
  Answer([done, status, bytes = std::move(bytes)] {
    if (done) done(status, bytes);
  });
}

void OnlineGamesServices::CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update,
                                          const std::vector<uint8_t>& data,
                                          std::function<void(RequestStatus, SavedGame)> done) {
  auto answer = [done](RequestStatus status, SavedGame stored) {
    Answer([done, status, stored = std::move(stored)] {
      if (done) done(status, stored);
    });
  };
  if (!signedIn_) {
    answer(RequestStatus::AuthenticationError, game);
    return;
  }
  // Checked before the commit is stored, so that no commit the checks rule out gets into the
  // outbox or the device file.
  if (!game.isOpen || !IsSaveName(game.name) || data.size() > kMaxSaveBytes || update.playedTime.count() < 0 ||
      !IsShownText(update.description, 256)) {
    answer(RequestStatus::BadInputError, game);
    return;
  }
  // Limits new names only: with 5 saves and 2 commits one more fits, with 5 and 3 it does not. A
  // game already in either map can still be committed.
  if (!state_.commits.count(game.name) && !state_.saves.count(game.name) &&
      state_.commits.size() + state_.saves.size() >= DeviceState::kMaxSaves) {
    answer(RequestStatus::InternalError, game);
    return;
  }
  // The newest commit of a saved game replaces the one waiting before it:
  // it was built on it, so nothing of it is lost.
  PendingCommit& c = state_.commits[game.name];
  // A new id for each commit: the server stores one id once, so new data under the old id would
  // count as a retry. UploadCommit also compares it to see whether the commit it sent is still the
  // one waiting.
  c.requestId = RandomId(18);
  c.playedTimeMs = update.playedTime.count();
  c.description = update.description;
  c.data = data;
  // Copied, because `game` is the caller's and may be gone when the write is done.
  const std::string name = game.name;
  // Answered once it is on the device.
  Persist([this, name, answer] { answer(RequestStatus::Success, DeviceView(name)); });
}


// --- scores and achievements --------------------------------------------------------

void OnlineGamesServices::ReportScore(int64_t score, const std::string& leaderboardId,
                                      std::function<void(bool)> done) {
  auto answer = [done](bool ok) {
    Answer([done, ok] {
      if (done) done(ok);
    });
  };
  // `done` gets true once the score is kept on this device, not when the server has it; Pump sends
  // it later.
  if (!signedIn_ || score < 0 || !IsId(leaderboardId, 1, 64) ||
      (!state_.scores.count(leaderboardId) && state_.scores.size() >= DeviceState::kMaxReports)) {
    answer(false);
    return;
  }
  if (std::find(leaderboardIds_.begin(), leaderboardIds_.end(), leaderboardId) == leaderboardIds_.end())
    leaderboardIds_.push_back(leaderboardId);
  // A new board starts at 0 here, which is why negative scores are turned away above. With 500
  // waiting, a report of 300 leaves 500.
  int64_t& best = state_.scores[leaderboardId];
  best = std::max(best, score);
  Persist([answer] { answer(true); });
}

void OnlineGamesServices::ReportProgress(const std::string& achievementId, double progress,
                                         std::function<void(bool)> done) {
  auto answer = [done](bool ok) {
    Answer([done, ok] {
      if (done) done(ok);
    });
  };
  // NaN and infinity are turned away: they have no form in JSON, and NaN would make the comparison
  // below meaningless.
  if (!signedIn_ || !std::isfinite(progress) || !IsId(achievementId, 1, 64) ||
      (!state_.progress.count(achievementId) && state_.progress.size() >= DeviceState::kMaxReports)) {
    answer(false);
    return;
  }
  double& highest = state_.progress[achievementId];
  // Kept between 0 and 100, and never lowered while it waits: 150 counts as 100, and 30 after 60
  // leaves 60.
  highest = std::max(highest, std::clamp(progress, 0.0, 100.0));
  Persist([answer] { answer(true); });
}

void OnlineGamesServices::LoadScores(const std::string& leaderboardId, int top, int around,
                                     std::function<void(RequestStatus, std::vector<ScoreEntry>)> done) {
  auto answer = [done](RequestStatus status, std::vector<ScoreEntry> rows) {
    Answer([done, status, rows = std::move(rows)] {
      if (done) done(status, rows);
    });
  };
  if (!signedIn_) {
    answer(RequestStatus::AuthenticationError, {});
    return;
  }
  if (!IsId(leaderboardId, 1, 64)) {
    answer(RequestStatus::BadInputError, {});
    return;
  }
  // Out-of-range numbers are brought into range, not refused: top 100 and around -1 ask for top=50
  // and around=0.
  const std::string path = "/v1/leaderboards/" + leaderboardId + "/scores?top=" +
                           std::to_string(std::clamp(top, 0, 50)) + "&around=" +
                           std::to_string(std::clamp(around, 0, 25));
  Authed("GET", path, "", [this, answer](const Reply& r) {
    if (r.kind == Reply::Kind::Ok) {
      std::string why;
      if (auto scores = ReadScores(r.body, why)) {
        answer(RequestStatus::Success, std::move(scores->rows));
        return;
      }
      // Falls through to the answer below, where kind Ok ends as InternalError.
      Refused("a leaderboard", why);
    }
    answer(r.kind == Reply::Kind::Retry          ? RequestStatus::TimeoutError
           : r.kind == Reply::Kind::Unauthorized ? RequestStatus::AuthenticationError
                                                 : RequestStatus::InternalError,
           {});
  });
}

// A second call for the same id replaces the name in place, so the achievements keep the order in
// which they were first named.
void OnlineGamesServices::NameAchievement(const std::string& achievementId, LocalizedText name) {
  for (auto& [id, known] : achievementNames_)
    if (id == achievementId) {
      known = std::move(name);
      return;
    }
  achievementNames_.emplace_back(achievementId, std::move(name));
}

void OnlineGamesServices::NameLeaderboard(const std::string& leaderboardId, LocalizedText name) {
  leaderboardNames_[leaderboardId] = std::move(name);
  // The map sorts by id; this list keeps the order in which boards were first named or reported
  // to, with each id once.
  if (std::find(leaderboardIds_.begin(), leaderboardIds_.end(), leaderboardId) == leaderboardIds_.end())
    leaderboardIds_.push_back(leaderboardId);
}

// Empty for a board that was never named.
std::string OnlineGamesServices::LeaderboardTitle(const std::string& id) const {
  auto it = leaderboardNames_.find(id);
  return it == leaderboardNames_.end() ? "" : local::InAppLanguage(it->second);
}

// --- the outbox ----------------------------------------------------------------------

void OnlineGamesServices::Answered() {
  delay_ = 0;
  retryAt_ = 0;
}

void OnlineGamesServices::Backoff() {
  // Failures in a row wait 1, 2, 4, 8, 16, 32 and then 60.
  delay_ = delay_ <= 0 ? 1 : std::min(kLongestBackoff, delay_ * 2);
  retryAt_ = now_ + delay_;
}

void OnlineGamesServices::Pump() {
  // Looks at state_.signedIn, not signedIn_: what an earlier run left waiting goes up even before
  // the game signs in. One upload runs at a time, so each commit is based on the version the last
  // one produced.
  if (!state_.signedIn || uploading_ || stopped_ || now_ < retryAt_) return;
  // Saved games go first, then scores, then progress. A commit that has to be retried stays in
  // front, and the rest waits behind it.
  if (!state_.commits.empty())
    UploadCommit(state_.commits.begin()->first);
  else if (!state_.scores.empty())
    UploadScore(state_.scores.begin()->first);
  else if (!state_.progress.empty())
    UploadProgress(state_.progress.begin()->first);
}

void OnlineGamesServices::UploadCommit(const std::string& name) {
  // A copy, because the game may commit again and overwrite the entry while the request is on its
  // way.
  const PendingCommit c = state_.commits.at(name);
  auto known = state_.saves.find(name);
  // The version this device last saw, or 0 if it knows none. It lets the server notice that
  // another device has stored a newer one.
  const uint64_t base = known == state_.saves.end() ? 0 : known->second.meta.version;
  json body = {{"baseVersion", base},
               {"requestId", c.requestId},
               {"playedTimeMs", c.playedTimeMs},
               {"description", c.description},
               {"data", crypto::Base64Encode(c.data)}};
  uploading_ = true;
  // A description with broken UTF-8 would make dump throw; with `replace` the bad bytes become
  // replacement characters.
  Authed("PUT", "/v1/saves/" + name, body.dump(-1, ' ', false, json::error_handler_t::replace),
         [this, name, c](const Reply& r) {
    uploading_ = false;
    // Looked up again, since the entry may have been replaced since the request was sent.
    auto pending = state_.commits.find(name);
    std::string why;
    if (r.kind == Reply::Kind::Ok) {
      auto meta = ReadSaveMeta(r.body, why);
      if (!meta || meta->name != name) {
        // Whether it was stored is unknown: the same request again is
        // stored once either way.
        Refused("a commit", meta ? "names another saved game" : why);
        Backoff();
        return;
      }
      versionsHeard_.push_back(meta->version);
      // The answer brings only the description of the save, so the bytes are those that were sent.
      state_.saves[name] = SaveData{*meta, c.data};
      // Removed only if it is still the commit that was sent. If a newer one took its place while
      // this one was stored as version 5, the newer one stays and goes up next on version 5.
      if (pending != state_.commits.end() && pending->second.requestId == c.requestId) state_.commits.erase(pending);
      fresh_.insert(name);
      Persist();
    } else if (r.kind == Reply::Kind::Conflict && r.code == "version_conflict") {
      auto current = ReadConflict(r.body, why);
      if (!current || current->meta.name != name) {
        Refused("a commit", current ? "names another saved game" : why);
        Backoff();
        return;
      }
      versionsHeard_.push_back(current->meta.version);
      // The other device's save becomes the known one whichever side wins, so that a further try
      // is based on its version. `theirs` refers to it in the map, because `current` is moved from
      // here.
      state_.saves[name] = std::move(*current);
      fresh_.insert(name);
      const SaveMeta& theirs = state_.saves[name].meta;
      if (pending != state_.commits.end()) {
        // The longer played time wins and a tie goes to this device. The commit waiting now is
        // compared, which may be newer than the one sent.
        if (pending->second.playedTimeMs >= theirs.playedTimeMs) {
          log::Info("Online games services: \"{}\" changed on another device; this device's played longer and "
                    "goes up on version {}", name, theirs.version);
          // The same data on another base version is a new request, so it needs an id of its own.
          pending->second.requestId = RandomId(18);
        } else {
          log::Info("Online games services: \"{}\" changed on another device, which played longer; its version {} "
                    "is kept", name, theirs.version);
          state_.commits.erase(pending);
        }
      }
      Persist();
    } else if (r.kind == Reply::Kind::Refused || r.kind == Reply::Kind::Conflict) {
      // The server will never take it as it is (too large, too many saves).
      log::Error("Online games services: the server refuses the commit of \"{}\" ({}); it is dropped", name,
                 r.code.empty() ? std::to_string(r.status) : r.code);
      // A newer commit that took its place stays and gets its own try.
      if (pending != state_.commits.end() && pending->second.requestId == c.requestId) state_.commits.erase(pending);
      Persist();
    } else {
      // The request id is kept: if the server did store it and only the answer was lost, the retry
      // does not store it twice.
      Backoff();
    }
  });
}

void OnlineGamesServices::UploadScore(const std::string& id) {
  const int64_t score = state_.scores.at(id);
  uploading_ = true;
  Authed("PUT", "/v1/leaderboards/" + id + "/scores/me", json{{"score", score}}.dump(), [this, id, score](const Reply& r) {
    uploading_ = false;
    // Only these two keep the score for another try. Any other failure is logged and the score
    // leaves the outbox below, or it would block those behind it.
    if (r.kind == Reply::Kind::Retry || r.kind == Reply::Kind::Unauthorized) {
      Backoff();
      return;
    }
    if (r.kind != Reply::Kind::Ok)
      log::Error("Online games services: the server refuses a score ({}); it is dropped",
                 r.code.empty() ? std::to_string(r.status) : r.code);
    auto it = state_.scores.find(id);
    // With 500 sent and 700 reported meanwhile, 700 is larger and stays for the next upload.
    if (it != state_.scores.end() && it->second <= score) state_.scores.erase(it);
    Persist();
  });
}

void OnlineGamesServices::UploadProgress(const std::string& id) {
  const double progress = state_.progress.at(id);
  uploading_ = true;
  Authed("PUT", "/v1/achievements/" + id, json{{"progress", progress}}.dump(), [this, id, progress](const Reply& r) {
    uploading_ = false;
    if (r.kind == Reply::Kind::Retry || r.kind == Reply::Kind::Unauthorized) {
      Backoff();
      return;
    }
    if (r.kind != Reply::Kind::Ok)
      log::Error("Online games services: the server refuses an achievement's progress ({}); it is dropped",
                 r.code.empty() ? std::to_string(r.status) : r.code);
    auto it = state_.progress.find(id);
    // As with scores: 40 sent and 60 reported meanwhile leaves 60 waiting.
    if (it != state_.progress.end() && it->second <= progress) state_.progress.erase(it);
    Persist();
  });
}

// --- the account and the screens' loads ----------------------------------------------

void OnlineGamesServices::LoadAccount(std::function<void(bool, std::string, std::string)> done) {
  Authed("GET", "/v1/me", "", [this, done](const Reply& r) {
    std::string why;
    if (r.kind == Reply::Kind::Ok) {
      if (auto name = ReadAccountName(r.body, why)) {
        state_.displayName = *name;
        done(true, *name, "");
        return;
      }
      Refused("the account", why);
    }
    done(false, state_.displayName, r.code);
  });
}

void OnlineGamesServices::SetDisplayName(const std::string& name,
                                         std::function<void(bool, std::string, std::string)> done) {
  // A bad name is answered inside this call, before it returns, and nothing is sent.
  if (!IsShownText(name, 96)) {
    done(false, state_.displayName, "invalid_name");
    return;
  }
  Authed("PUT", "/v1/me", json{{"displayName", name}}.dump(), [this, done](const Reply& r) {
    std::string why;
    if (r.kind == Reply::Kind::Ok) {
      if (auto shown = ReadAccountName(r.body, why)) {
        // The name is taken from the server's answer, which need not be the one asked for.
        state_.displayName = *shown;
        Persist();
        done(true, *shown, "");
        return;
      }
      Refused("a new name", why);
    }
    done(false, state_.displayName, r.code);
  });
}

void OnlineGamesServices::MakeLinkCode(std::function<void(bool, LinkCode, std::string)> done) {
  // The body is empty, so Raw sends no Content-Type.
  Authed("POST", "/v1/link-codes", "", [this, done](const Reply& r) {
    std::string why;
    if (r.kind == Reply::Kind::Ok) {
      if (auto code = ReadLinkCode(r.body, why)) {
        done(true, *code, "");
        return;
      }
      Refused("a link code", why);
    }
    done(false, {}, r.code);
  });
}

void OnlineGamesServices::JoinWithCode(const std::string& code, std::function<void(bool, std::string)> done) {
  EnsureDevice();
  // Sent with Raw, since the id and the secret in the body say who asks and the answer is itself a
  // session. The code is taken as it was typed, hence `replace` in the dump, so that broken UTF-8
  // does not throw.
  json body = {{"code", code}, {"deviceId", state_.deviceId}, {"deviceSecret", state_.deviceSecret}};
  Raw("POST", "/v1/link-codes/join", body.dump(-1, ' ', false, json::error_handler_t::replace), false,
      [this, done](const Reply& r) {
        std::string why;
        if (r.kind == Reply::Kind::Ok) {
          if (auto s = ReadSession(r.body, why)) {
            TookSession(*s);
            signedIn_ = true;
            // Another account's saves: read anew. What this device has not
            // sent yet goes to the account it joined, settled there.
            state_.saves.clear();
            // Cleared along with the saves, or OpenSavedGame would show an empty view as the
            // newest instead of asking the server. With no known version left, waiting commits go
            // up on base version 0, and UploadCommit settles a version conflict by played time.
            fresh_.clear();
            Persist();
            log::Info("Online games services: this device joined another account");
            done(true, "");
            return;
          }
          Refused("a link code", why);
        }
        done(false, r.code);
      });
}

void OnlineGamesServices::LoadAchievements(std::function<void(bool, std::vector<AchievementState>)> done) {
  Authed("GET", "/v1/achievements", "", [this, done](const Reply& r) {
    std::string why;
    if (r.kind == Reply::Kind::Ok) {
      if (auto list = ReadAchievements(r.body, why)) {
        // What waits on the device shows as well.
        for (auto& a : *list)
          if (auto it = state_.progress.find(a.id); it != state_.progress.end()) {
            // With 40 from the server and 100 waiting here, the screen shows 100 and unlocked
            // before the upload is through.
            a.progress = std::max(a.progress, it->second);
            a.unlocked = a.unlocked || a.progress >= 100;
          }
        done(true, std::move(*list));
        return;
      }
      Refused("the achievements", why);
    }
    done(false, {});
  });
}

// Unlike LoadScores it does not look at signedIn_ and gives only success or not; the size is fixed
// at the top 5 and 2 around.
void OnlineGamesServices::LoadBoard(const std::string& leaderboardId,
                                    std::function<void(bool, std::vector<ScoreEntry>)> done) {
  if (!IsId(leaderboardId, 1, 64)) {
    done(false, {});
    return;
  }
  Authed("GET", "/v1/leaderboards/" + leaderboardId + "/scores?top=5&around=2", "", [this, done](const Reply& r) {
    std::string why;
    if (r.kind == Reply::Kind::Ok) {
      if (auto scores = ReadScores(r.body, why)) {
        done(true, std::move(scores->rows));
        return;
      }
      Refused("a leaderboard", why);
    }
    done(false, {});
  });
}

// --- the screens -----------------------------------------------------------------------

OnlinePanel* OnlineGamesServices::screenOnTop() const { return screen_.get(); }

void OnlineGamesServices::ShowAchievementsScreen() { OpenScreen(true); }

void OnlineGamesServices::ShowLeaderboardsScreen() { OpenScreen(false); }

void OnlineGamesServices::OpenScreen(bool achievements) {
  // The new panel is opened before the assignment lets go of the old one, so the old one has to be
  // closed first or both would be open at once.
  if (OnlinePanel* open = screen_.get()) open->Close();
  screen_ = OnlinePanel::Open(*this, achievements ? OnlinePanel::Page::Achievements : OnlinePanel::Page::Leaderboards);
}

}  // namespace wz::online
