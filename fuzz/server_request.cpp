// libFuzzer target: raw bytes as one HTTP request to wobble-server's
// request handling (parser, limits, routing, JSON checks, storage), with no
// network. The database is SQLite in memory with one signed-in device, so
// inputs that carry its token reach the signed-in paths too.
//
//   ./wobble fuzz server_request 60        (README, "Fuzzing")
#include <cstdint>
#include <memory>
#include <string>

#include "api.h"
#include "raw_request.h"
#include "secrets.h"
#include "storage.h"

namespace {

// The corpus's requests carry this token; the fuzzer's own ones may keep it.
constexpr const char* kToken = "fuzzfuzzfuzzfuzzfuzzfuzzfuzzfuzzfuzzfuzzfuz";

struct World {
  std::unique_ptr<wz::server::Storage> storage;
  std::unique_ptr<wz::server::Api> api;
  World() {
    using namespace wz::server;
    storage = std::make_unique<Storage>(OpenDatabase("sqlite::memory:", 1, false));
    storage->Migrate();
    Config c = DefaultConfig();
    c.leaderboards = {"board"};
    c.achievements = {"ach-1"};
    c.remoteSettings = {{"show_ads_helloween", true}, {"time_ad_helloween", 200}};
    c.perAccount = c.perAddress = c.signInPerAddress = {1e9, 1e9};
    storage->RegisterLeaderboards(c.leaderboards);
    auto account = storage->CreateAccount({"device-fuzz-0123456789", 0, "salt", "hash"}, 0);
    storage->CreateSession(wz::server::secrets::Sha256(kToken), {*account, "device-fuzz-0123456789", INT64_MAX}, 4);
    api = std::make_unique<Api>(*storage, c, [] { return int64_t(1'700'000'000'000); });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  std::string out = wz::server::HandleRawRequest(*world.api, std::string_view(reinterpret_cast<const char*>(data), size));
  // Every answer is a whole HTTP response with a status line.
  if (out.rfind("HTTP/1.", 0) != 0) __builtin_trap();
  return 0;
}
