// The remote-settings answer, fetched as the game fetches it: the stand-in's
// HTTP worker reads it (from a file address, so nothing leaves the machine)
// and parses it on its thread, the main thread takes it, and the game's
// handler logs the whole settings object and applies the two advertising
// settings to the manager. The oracle: every fetch is answered; a taken
// answer is the settings object exactly, and the manager gets its values or
// the defaults; a refused one leaves the settings as they were.
#include <chrono>

#include "core/game_manager.h"
#include "core/tag_manager.h"
#include "monetisation/remote_config.h"
#include "platform/json.h"
#include "platform/local/local_remote_settings.h"
#include "platform/remote_settings.h"
#include "support/fuzz_support.h"
#include "support/stand_in_engine.h"

namespace {

namespace rs = wz::remote_settings;
using Json = nlohmann::json;

struct Harness {
  test::StandInEngine engine;
  GameManager manager;  // only its fields: what the handler writes
  std::string answerPath;
  int answered = 0;
  rs::FetchResponse::Status last = rs::FetchResponse::Status::Failed;

  Harness() {
    fuzz::QuietLog();
    answerPath = fuzz::Scratch() + "/answer.json";
    wz::local::Current().remoteSettings().config().url = "file://" + answerPath;
    GameManager::Instance = &manager;
    rs::AddFetchCompletedHandler(&RemoteConfig::ApplyRemoteSettings);
    rs::AddFetchCompletedHandler([this](const rs::FetchResponse& r) {
      ++answered;
      last = r.status;
    });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  const std::string body = fuzz::Text(data, size);
  fuzz::WriteFile(h.answerPath, body);
  const Json before = Json::parse(rs::SettingsJson());

  const int answered = h.answered;
  rs::FetchSettings(Json::object(), Json::object());
  if (!h.engine.FramesUntil([&] { return h.answered > answered; }, std::chrono::seconds(20)))
    fuzz::Fail("a fetch of the remote settings was never answered");
  fuzz::Check(h.answered == answered + 1, "a fetch of the remote settings was answered twice");

  const Json now = Json::parse(rs::SettingsJson());
  if (h.last != rs::FetchResponse::Status::Success) {
    fuzz::Check(now == before, "a refused answer changed the settings");
    return 0;
  }
  const Json taken = wz::json::Parse(body);
  fuzz::Check(taken.is_object() && now == taken, "a taken answer is not the settings object");
  const auto flag = taken.find(TagManager::FLAG_SHOW_ADS);
  const bool showAds = flag != taken.end() && flag->is_boolean() ? flag->get<bool>() : true;
  const auto interval = taken.find(TagManager::FLAG_TIME_AD);
  const int timeAd = interval != taken.end() && interval->is_number_integer()
                         ? wz::json::Whole<int>(*interval).value_or(200)
                         : 200;
  fuzz::Check(h.manager.showAds == showAds, "the advert switch is not the answer's");
  fuzz::Check(h.manager.timeBeforeAdDuration == timeAd, "the advert interval is not the answer's");
  return 0;
}
