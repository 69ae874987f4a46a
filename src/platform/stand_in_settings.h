#pragma once
// What the desktop stand-ins for the phone's services do: one file,
// "settings.json" in the data folder or the file given by --stand-ins, with
// a section per service. Every key has a default (README.md lists them), so
// an empty or missing file gives the ordinary case: adverts fill, purchases
// go through, sign-in succeeds, and nothing is sent anywhere. The stand-ins
// (local/) read it when their host opens; recordings keep it beside the data
// folder and say when a replay runs on others (game_record.h).
#include <cstddef>
#include <string>
#include <vector>

namespace wz::local {

enum class Outcome { Success, Fail };
enum class SignInAnswer { Success, Cancelled, Error };

struct StandInSettings {
  static constexpr const char* FILE_NAME = "settings.json";
  // A settings file is a few hundred bytes; a bigger one than this is refused.
  static constexpr size_t kMaxBytes = 256 * 1024;

  struct Device {
    std::string model;            // empty: the platform's own
    std::string operatingSystem;  // empty: the platform's own
    bool operator==(const Device&) const = default;
  } device;

  struct Ads {
    double loadSeconds = 1.5;           // a load takes this long (real time; virtual when headless)
    double fillRate = 1.0;              // share of loads that fill, 0 to 1
    bool failLoad = false;              // every load fails
    bool failShow = false;              // every show fails
    double closeButtonSeconds = 3.0;    // the advert's close button appears after this
    double videoSeconds = 5.0;          // a rewarded video has played to its end after this
    double headlessCloseSeconds = 5.0;  // headless: an advert closes by itself after this
    bool operator==(const Ads&) const = default;
  } ads;

  struct RemoteSettings {
    std::string url;       // the settings object (http, https or file); empty: offline
    std::string probeUrl;  // what the internet check opens; empty: offline
    double probeTimeoutSeconds = 2.0;
    double fetchTimeoutSeconds = 10.0;
    long long maxBytes = 256 * 1024;
    Outcome start = Outcome::Success;  // the service's start (and so its sign-in)
    bool operator==(const RemoteSettings&) const = default;
  } remoteSettings;

  struct Store {
    Outcome purchase = Outcome::Success;
    double answerSeconds = 0.5;
    bool operator==(const Store&) const = default;
  } store;

  struct Host {
    bool showShopButton = false;
    Outcome shortcut = Outcome::Success;
    std::string currencyPictureUrl;
    bool operator==(const Host&) const = default;
  } host;

  struct Web {
    double timeoutSeconds = 20.0;
    long long maxBytes = 8 * 1024 * 1024;
    bool operator==(const Web&) const = default;
  } web;

  struct Android {
    // A desktop plays as a phone that has the games services' app, so no
    // install prompt comes up; an empty list brings it.
    std::vector<std::string> installedPackages{"com.google.android.play.games"};
    int servicesStatus = 0;  // 0: the services are available
    bool operator==(const Android&) const = default;
  } android;

  struct GamesServices {
    std::string cloudDir;  // empty: "cloud" inside the data folder
    std::string account = "Player";
    std::string photoUrl;
    SignInAnswer signIn = SignInAnswer::Success;             // silent sign-in
    SignInAnswer interactiveSignIn = SignInAnswer::Success;  // the sign-in the player is asked for
    bool networkLoss = false;
    double latencySeconds = 0;  // each answer comes this long after its request (engine clock)
    bool operator==(const GamesServices&) const = default;
  } gamesServices;

  bool operator==(const StandInSettings&) const = default;

  // Reads a settings text over the defaults. Every key that is unknown, of
  // the wrong type or out of range is reported once in the log (naming
  // `origin`) and ignored; a text that is not a JSON object leaves every
  // default in place.
  static StandInSettings Parse(const std::string& text, const std::string& origin);
  // The file at `path`; a missing file gives the defaults, reported only
  // when `required` (it was asked for by name).
  static StandInSettings Load(const std::string& path, bool required);

  // The keys whose values two settings texts set otherwise, as one text each
  // ("ads.fillRate: 0 in the first, the default in the second"), in the
  // order of the table of keys. A value a key would not take counts as
  // unset, as does every key of a text that is not a JSON object. Logs nothing.
  static std::vector<std::string> Differences(const std::string& first, const std::string& second,
                                              const std::string& firstName, const std::string& secondName);
};

}  // namespace wz::local
