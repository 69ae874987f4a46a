// The game's calls to the phone's services, handed to the clients the
// running engine's host gives (host.h, Services).
#include "platform/ads.h"
#include "platform/android.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/games_services.h"
#include "platform/host.h"
#include "platform/log.h"
#include "platform/remote_settings.h"
#include "platform/store.h"
#include "platform/web.h"

namespace wz {
namespace {
// Asks the running engine for its services on each call and lets every wrapper below forward to
// one client among them, so nothing is cached and a change of engine takes effect at the next
// call. Wrappers mostly pass arguments and results through untouched: range checks, fallbacks and
// timing belong to the client. They dereference the client pointer at once, so the host must have
// supplied it before the matching namespace is used. The installed-apps plugin is the exception
// that keeps state, the activity it was given.
const Services& Given() { return Engine::Get().services(); }
}  // namespace

namespace ads {
void SetLogLevel(LogLevel level) { Given().ads->SetLogLevel(level); }
void SetTestMode(bool on) { Given().ads->SetTestMode(on); }
void SetUseSafeArea(bool on) { Given().ads->SetUseSafeArea(on); }
void DisableNetwork(const std::string& name) { Given().ads->DisableNetwork(name); }
void SetMuteVideosWhenCallsMuted(bool on) { Given().ads->SetMuteVideosWhenCallsMuted(on); }
// The listener setters pass on a bare pointer and take no ownership, so the caller must keep the
// listener alive for as long as the client may call it.
void SetBannerListener(BannerListener* listener) { Given().ads->SetBannerListener(listener); }
void SetInterstitialListener(InterstitialListener* listener) { Given().ads->SetInterstitialListener(listener); }
void SetRewardedVideoListener(RewardedVideoListener* listener) { Given().ads->SetRewardedVideoListener(listener); }
void DisableLocationCheck() { Given().ads->DisableLocationCheck(); }
void SetAutoLoading(int types, bool on) { Given().ads->SetAutoLoading(types, on); }
void Initialize(const std::string& appKey, int types, InitializationListener* listener) {
  Given().ads->Initialize(appKey, types, listener);
}
bool IsLoaded(int types) { return Given().ads->IsLoaded(types); }
void Load(int types) { Given().ads->Load(types); }
bool Show(int types) { return Given().ads->Show(types); }
void Hide(int types) { Given().ads->Hide(types); }
}  // namespace ads

namespace games_services {
void EnableDebugLogging(bool on) { Given().gamesServices->EnableDebugLogging(on); }
void Activate() { Given().gamesServices->Activate(); }
// Callbacks are taken by value and moved on, which spares a copy of whatever they capture. After
// the move, done must not be called here.
void SignInSilently(std::function<void(SignInStatus)> done) { Given().gamesServices->SignInSilently(std::move(done)); }
void SignInInteractively(std::function<void(SignInStatus)> done) {
  Given().gamesServices->SignInInteractively(std::move(done));
}
// Separate from remote_settings::IsSignedIn, which asks another client, so one can be true while
// the other is false.
bool IsSignedIn() { return Given().gamesServices->IsSignedIn(); }
void FetchAllSavedGames(DataSource source, std::function<void(RequestStatus, std::vector<SavedGame>)> done) {
  Given().gamesServices->FetchAllSavedGames(source, std::move(done));
}
void OpenSavedGame(const std::string& name, DataSource source, ConflictStrategy strategy,
                   std::function<void(RequestStatus, SavedGame)> done) {
  Given().gamesServices->OpenSavedGame(name, source, strategy, std::move(done));
}
void ReadSavedGameData(const SavedGame& game, std::function<void(RequestStatus, std::vector<uint8_t>)> done) {
  Given().gamesServices->ReadSavedGameData(game, std::move(done));
}
// Only done is moved. The game, update and data are references to the caller's objects, so a
// client that finishes the work later has to copy what it needs before it returns.
void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, const std::vector<uint8_t>& data,
                     std::function<void(RequestStatus, SavedGame)> done) {
  Given().gamesServices->CommitSavedGame(game, update, data, std::move(done));
}
// Reads the record passed in and asks no client, so it gives the time as it stood when that record
// was filled.
PlayedTime PlayedTimeOf(const SavedGame& game) { return game.playedTime; }
void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) {
  Given().gamesServices->ReportScore(score, leaderboardId, std::move(done));
}
void ReportProgress(const std::string& achievementId, double progress, std::function<void(bool)> done) {
  // Progress is forwarded with no scaling or clamping, so the caller must already use the client's
  // range.
  Given().gamesServices->ReportProgress(achievementId, progress, std::move(done));
}
void LoadScores(const std::string& leaderboardId, int top, int around,
                std::function<void(RequestStatus, std::vector<ScoreEntry>)> done) {
  Given().gamesServices->LoadScores(leaderboardId, top, around, std::move(done));
}
void NameAchievement(const std::string& achievementId, LocalizedText name) {
  Given().gamesServices->NameAchievement(achievementId, std::move(name));
}
void NameLeaderboard(const std::string& leaderboardId, LocalizedText name) {
  Given().gamesServices->NameLeaderboard(leaderboardId, std::move(name));
}
void ShowAchievementsScreen() { Given().gamesServices->ShowAchievementsScreen(); }
void ShowLeaderboardsScreen() { Given().gamesServices->ShowLeaderboardsScreen(); }
}  // namespace games_services

namespace remote_settings {
bool CheckInternet() { return Given().remoteSettings->CheckInternet(); }
// The answer arrives through done, whereas CheckInternet returns its answer directly.
void ProbeInternet(std::function<void(bool)> done) { Given().remoteSettings->ProbeInternet(std::move(done)); }
void InitializeServices(std::function<void(bool)> done) { Given().remoteSettings->InitializeServices(std::move(done)); }
bool IsSignedIn() { return Given().remoteSettings->IsSignedIn(); }
void SignInAnonymously(std::function<void(bool)> done) { Given().remoteSettings->SignInAnonymously(std::move(done)); }
// Whatever the handler captures must stay valid for as long as the client may call it.
void AddFetchCompletedHandler(std::function<void(const FetchResponse&)> handler) {
  Given().remoteSettings->AddFetchCompletedHandler(std::move(handler));
}
void FetchSettings(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes) {
  Given().remoteSettings->FetchSettings(userAttributes, appAttributes);
}
std::string SettingsJson() { return Given().remoteSettings->SettingsJson(); }
// The default travels to the client, which decides when it applies; there is no second fallback
// here.
bool GetBool(const std::string& key, bool defaultValue) { return Given().remoteSettings->GetBool(key, defaultValue); }
int GetInt(const std::string& key, int defaultValue) { return Given().remoteSettings->GetInt(key, defaultValue); }
}  // namespace remote_settings

namespace store {
// Purchase returns nothing, so a caller that needs the outcome should set both handlers before
// buying.
void SetPurchaseHandlers(std::function<void(const std::string&)> onSuccess,
                         std::function<void(const std::string&)> onFailed) {
  Given().store->SetPurchaseHandlers(std::move(onSuccess), std::move(onFailed));
}
void Purchase(const std::string& id) { Given().store->Purchase(id); }
}  // namespace store

namespace host {
bool ShowsShopButton() { return Given().embedder->ShowsShopButton(); }
std::string CurrencyPictureUrl() { return Given().embedder->CurrencyPictureUrl(); }
void SetRewardHandler(std::function<void(int)> onRewarded) { Given().embedder->SetRewardHandler(std::move(onRewarded)); }
void GrantReward(int id) { Given().embedder->GrantReward(id); }
// Set these before InstallShortcut, which itself reports nothing back to its caller.
void SetShortcutHandlers(std::function<void()> onSuccess, std::function<void()> onFail) {
  Given().embedder->SetShortcutHandlers(std::move(onSuccess), std::move(onFail));
}
void InstallShortcut() { Given().embedder->InstallShortcut(); }
}  // namespace host

namespace web {
// The client's Request goes straight to the caller and no copy is kept here.
Request Get(const std::string& url, std::function<void(const Result&)> onDone) {
  return Given().web->Get(url, std::move(onDone));
}
}  // namespace web

namespace android {
Activity CurrentActivity() {
  Activity a;
  a.name_ = Given().android->ActivityName();
  return a;
}

// Built on the first call and shared from then on, so a context set through one reference is seen
// through all of them.
InstalledAppsPlugin& InstalledAppsPlugin::Instance() {
  static InstalledAppsPlugin plugin;
  return plugin;
}

std::string InstalledAppsPlugin::ClassText() { return Given().android->InstalledAppsClassText(); }

// Keeps its own copy, replacing any earlier one; needed before AppInstalledOrNot but not before
// ClassText.
void InstalledAppsPlugin::SetContext(const Activity& activity) { context_ = activity; }

bool InstalledAppsPlugin::AppInstalledOrNot(const std::string& packageId) const {
  // Without a valid context the client is never asked. False can therefore mean "not installed" or
  // "asked too early", and only the log line tells them apart.
  if (!context_.valid()) {
    log::Error("The installed-apps query was asked before it was given the activity");
    return false;
  }
  // The context only opens the gate above; the lookup itself uses nothing but the package id.
  return Given().android->IsInstalled(packageId);
}

// The activity is ignored, so even an invalid one gets the client's status, returned as a plain
// int.
int IsServicesAvailable(const Activity&) { return Given().android->ServicesStatus(); }

bool OpenStorePage(const std::string& url) { return Given().android->OpenStorePage(url); }
}  // namespace android

namespace device {
std::string Model() { return Given().device->Model(); }
std::string OperatingSystem() { return Given().device->OperatingSystem(); }
}  // namespace device

}  // namespace wz
