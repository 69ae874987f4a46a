/*
 * Builds and runs the settings panel: volumes, language and a column of action buttons. Build lays
 * everything out and OnStart wires the buttons, while Show refreshes the language, the sliders and
 * the panel's height from the current state at each opening. Slider moves act at once and mark the
 * window dirty, and Hide writes the volumes out only then; a language change is saved on the spot.
 * Restart, leaderboard and achievements close the window before they call the owner's callback.
 */
#include "ui/settings_window.h"

#include "core/audio_manager.h"
#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "core/tag_manager.h"
#include "persistence/player_stats_storage.h"
#include "platform/app.h"
#include "platform/event_bus.h"
#include "platform/prefs.h"
#include "ui/design_texts.h"
#include "ui/palette.h"
#include "ui/store_page.h"
#include "ui/ui_factory.h"

#ifndef WOBBLE_PACKAGE_ID
// Used only when the build does not define a package id of its own.
#define WOBBLE_PACKAGE_ID "org.wobblezoo.game"
#endif

using namespace wz;

namespace {

constexpr float kWidth = 920;
constexpr float kRowHeight = 130;
constexpr float kSliderWidth = 470;
// Buttons are 130 high, so a step of 160 leaves 30 between them.
constexpr float kButtonStep = 160;
constexpr Vec2 kButtonSize{792, 130};
// The top of the action buttons and the margin under the last one.
constexpr float kButtonsTop = 620;
constexpr float kFoot = 48;

// Null while there is no GameManager, so callers check the result before they use it.
PlayerStatsStorage* Stats() {
  return GameManager::Instance ? GameManager::Instance->playerStats.get() : nullptr;
}
AudioManager* Audio() { return GameManager::Instance ? GameManager::Instance->audioManager : nullptr; }

Label* RowLabel(SceneObject* panel, const std::string& name, float top) {
  auto* label = ui::MakeLabel(panel, name, "", 48, palette::Text);
  label->align = TextAlign::Left;
  ui::RectOf(label->object())->Anchor({0, 1}).Pivot({0, 1}).Size({300, kRowHeight}).Pos({64, -top});
  return label;
}

// The index counts places down the column from 0: index 3 has its top at 620 + 3 * 160 = 1100
// below the panel's top.
Button* WideButton(SceneObject* panel, const std::string& name, Color color, int index) {
  Button* b = ui::MakeButton(panel, name, " ", color, kButtonSize);
  ui::RectOf(b->object())
      ->Anchor({0.5f, 1})
      .Pivot({0.5f, 1})
      .Pos({0, -(kButtonsTop + kButtonStep * float(index))});
  return b;
}

Label* LabelOf(Button* b) { return b->object()->GetComponentInChildren<Label>(true); }

}  // namespace

SettingsWindow* SettingsWindow::Build(SceneObject* canvas) {
  // The height fits four action buttons: 620 + 3 * 160 + 130 + 48 = 1278. Show works it out again
  // from the same constants, so a change to them needs this number changed too.
  auto* w = Window::Create<SettingsWindow>(canvas, "SettingsWindow", {kWidth, 1278});
  w->pauseGame = true;
  w->storePage = store_page::Address();
  w->packageId = WOBBLE_PACKAGE_ID;
  SceneObject* panel = w->object();

  auto* title = ui::MakeLabel(panel, "Title", "", 72, palette::Text);
  ui::RectOf(title->object())->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Size({600, 110}).Pos({0, -44});
  // The function is stored, not its text, so that Relabel can ask for the words again after the
  // language changes.
  w->texts_.emplace_back(title, &design_texts::SettingsTitle);

  w->buttonClose = ui::MakeButton(panel, "Close", "", palette::Secondary, {120, 120});
  ui::RectOf(w->buttonClose->object())->Anchor({1, 1}).Pivot({1, 1}).Pos({-28, -28});
  auto* cross =
      ui::MakeSpriteImage(w->buttonClose->object(), "Icon", LoadSprite("ui/icon_close.svg", 256, 256));
  ui::RectOf(cross->object())->Stretch().Size({-30, -30});

  // Volumes: a caption on the left, the slider on the right.
  const float musicTop = 190, soundTop = 320, langTop = 450;
  w->texts_.emplace_back(RowLabel(panel, "MusicLabel", musicTop), &design_texts::Music);
  w->texts_.emplace_back(RowLabel(panel, "SoundLabel", soundTop), &design_texts::Sounds);
  w->texts_.emplace_back(RowLabel(panel, "LanguageLabel", langTop), &design_texts::Language);
  w->sliderMusic = ui::MakeSlider(panel, "MusicSlider", {kSliderWidth, kRowHeight});
  ui::RectOf(w->sliderMusic->object())->Anchor({1, 1}).Pivot({1, 1}).Pos({-64, -musicTop});
  w->sliderSound = ui::MakeSlider(panel, "SoundSlider", {kSliderWidth, kRowHeight});
  ui::RectOf(w->sliderSound->object())->Anchor({1, 1}).Pivot({1, 1}).Pos({-64, -soundTop});

  // The language: the flag itself is the button.
  for (const char* code : {"ru", "en", "tr"})
    w->langs.push_back(LoadSprite(std::string("ui/flag_") + code + ".svg", 300, 212));
  // The flag starts where the sliders do, the language's own name beside it.
  auto* flag = ui::MakeImage(panel, "LanguageFlag", Color::White(), ImageShape::Sprite);
  // English stands in until Show calls ShowFlag. The order of the flags, Russian, English,
  // Turkish, is what langIndex counts by.
  flag->sprite = w->langs[1];
  ui::RectOf(flag->object())
      ->Anchor({1, 1})
      .Pivot({0, 1})
      .Size({184, 130})
      .Pos({-64 - kSliderWidth, -langTop});
  w->langChangeButton = flag->object()->AddComponent<Button>();
  w->langName_ = ui::MakeLabel(panel, "LanguageName", "", 44, palette::Text, FontWeight::Regular);
  w->langName_->align = TextAlign::Left;
  // The name gets what the flag leaves of a slider's width: 470 - 184 - 28 = 258, where 28 is the
  // gap between them.
  ui::RectOf(w->langName_->object())
      ->Anchor({1, 1})
      .Pivot({1, 1})
      .Size({kSliderWidth - 184 - 28, kRowHeight})
      .Pos({-64, -langTop});

  // Nothing turns the new-animal card on or off; the switch stays hidden.
  w->toggleShowAnimalsInfo = ui::MakeToggle(panel, "ShowAnimalsInfo", {150, 84});
  ui::RectOf(w->toggleShowAnimalsInfo->object())
      ->Anchor({1, 1})
      .Pivot({1, 1})
      .Pos({-64, -(langTop + kRowHeight)});
  w->toggleLabel_ =
      ui::MakeLabel(w->toggleShowAnimalsInfo->object(), "Label", "", 40, palette::Text, FontWeight::Regular);
  // The caption hangs off the switch's left edge: its right side ends 24 before it.
  ui::RectOf(w->toggleLabel_->object())->Anchor({0, 0.5f}).Pivot({1, 0.5f}).Size({600, 84}).Pos({-24, 0});
  w->toggleShowAnimalsInfo->object()->SetActive(false);

  w->buttonLeaderboard = WideButton(panel, "Leaderboard", palette::Secondary, 0);
  w->buttonAchievs = WideButton(panel, "Achievements", palette::Secondary, 1);
  w->buttonRestart = WideButton(panel, "Restart", palette::Accent, 2);
  w->buttonRate = WideButton(panel, "Rate", palette::Available, 3);
  w->texts_.emplace_back(LabelOf(w->buttonLeaderboard), &design_texts::Leaderboard);
  w->texts_.emplace_back(LabelOf(w->buttonAchievs), &design_texts::Achievements);
  w->texts_.emplace_back(LabelOf(w->buttonRestart), &design_texts::Restart);
  w->texts_.emplace_back(LabelOf(w->buttonRate), &design_texts::RateGame);
  w->Relabel();
  return w;
}

void SettingsWindow::OnStart() {
  if (buttonRestart) buttonRestart->AddListener([this] { ConfirmRestart(); });
  if (buttonClose) buttonClose->AddListener([this] { Hide(); });
  if (langChangeButton) langChangeButton->AddListener([this] { OnLangChange(); });
  if (buttonRate) buttonRate->AddListener([this] { RateGame(); });
  if (buttonLeaderboard) buttonLeaderboard->AddListener([this] { ShowLeaderboard(); });
  if (buttonAchievs) buttonAchievs->AddListener([this] { ShowAchievements(); });
}

void SettingsWindow::Show() {
  dirty = false;
  Open();  // stops the game's time
  // The language may have changed since the last opening, so the index is taken afresh. Anything
  // but Russian and Turkish counts as English, as in design_texts::Pick.
  switch (LiteLocalization::lang) {
    case Lang::RU:
      langIndex = 0;
      break;
    case Lang::TR:
      langIndex = 2;
      break;
    default:
      langIndex = 1;
      break;
  }
  ShowFlag();
  InitSliders();
  // Without a store page there is nothing to rate: the button goes and the
  // panel ends under the restart button.
  const bool rate = !storePage.empty();
  if (buttonRate) buttonRate->object()->SetActive(rate);
  const int buttons = rate ? 4 : 3;
  // With four buttons the height is 1278; without the rate button it is 620 + 2 * 160 + 130 + 48 =
  // 1118. Rate is the last in the column, so hiding it leaves no hole.
  ui::RectOf(object())->Size(
      {kWidth, kButtonsTop + kButtonStep * float(buttons - 1) + kButtonSize.y + kFoot});
  Relabel();
}

void SettingsWindow::InitSliders() {
  AudioManager* audio = Audio();
  PlayerStatsStorage* stats = Stats();
  // The values go in first: a change they make reaches the handlers of the
  // last opening, as a player's move would.
  if (sliderMusic) {
    sliderMusic->SetRange(0, 1);
    if (audio) sliderMusic->SetValue(audio->musicVolume);
    // This runs at every opening; without the removal, handlers would pile up and one move would
    // be handled several times.
    sliderMusic->onValueChanged.RemoveAllListeners();
    sliderMusic->onValueChanged.AddListener([this, audio, stats](float v) {
      if (audio) audio->ChangeMusicVolume(v);
      // The stats copy changes along with the sound itself, but is saved only when the window
      // closes.
      if (stats) stats->data.musicVolume = v;
      dirty = true;
    });
  }
  if (sliderSound) {
    sliderSound->SetRange(0, 1);
    if (audio) sliderSound->SetValue(audio->soundVolume);
    sliderSound->onValueChanged.RemoveAllListeners();
    sliderSound->onValueChanged.AddListener([this, audio, stats](float v) {
      if (audio) audio->soundVolume = v;  // heard from the next sound on
      if (stats) stats->data.soundVolume = v;
      dirty = true;
    });
  }
  if (toggleShowAnimalsInfo) toggleShowAnimalsInfo->object()->SetActive(false);
}

void SettingsWindow::OnLangChange() {
  if (langs.empty()) return;
  // Steps round the flags: with three of them, 2 goes to (2 + 1) % 3 = 0, back to Russian.
  langIndex = (langIndex + 1) % int(langs.size());
  ShowFlag();
  const char* code = "ru";
  Lang lang = Lang::RU;
  if (langIndex == 1) {
    lang = Lang::EN;
    code = "en";
  } else if (langIndex == 2) {
    lang = Lang::TR;
    code = "tr";
  }
  // The language has to be set before the events and Relabel below, since texts are picked by the
  // language at the time they are asked for.
  LiteLocalization::SetLang(lang);
  prefs::SetString(TagManager::PREF_KEY_SAVED_LANG, code);
  prefs::Save();
  EventBus::Emit(EventNames::UPDATE_HIGHSCORE_TEXT_UI);
  EventBus::Emit(EventNames::UPDATE_SCORE_TEXT_UI);
  // The window speaks the new language at once, not from its next opening.
  Relabel();
}

void SettingsWindow::Hide() {
  // A second call on a closed window ends here, so it neither closes nor saves again.
  if (!isOpen()) return;
  Close();  // the game's time runs again
  if (!dirty) return;
  // Saving waits for the close, so dragging a slider does not write at every step.
  if (AudioManager* audio = Audio()) audio->SaveVolumeOptions();
  if (PlayerStatsStorage* stats = Stats()) stats->SavePlayerStats(true);
}

void SettingsWindow::ConfirmRestart() {
  // Closing first saves changed volumes and lets the game's time run before the owner's callback
  // starts. The other callbacks below keep the same order.
  Hide();
  if (onRestart) onRestart();
}

void SettingsWindow::ShowLeaderboard() {
  Hide();
  if (onLeaderboards) onLeaderboards();
}

void SettingsWindow::ShowAchievements() {
  Hide();
  if (onAchievements) onAchievements();
}

void SettingsWindow::RateGame() {
  if (storePage.empty()) return;
  // Unlike the other actions, this one leaves the settings open behind the store page.
  Engine::Get().OpenURL(store_page::Of(storePage, packageId));
}

void SettingsWindow::ShowConfirmAuth() {
  Hide();
  if (onConfirmAuth) onConfirmAuth();
}

// Works on a hidden window too: Build calls it once for the first texts, then Show and
// OnLangChange repeat it.
void SettingsWindow::Relabel() {
  for (auto& [label, text] : texts_)
    if (label) label->SetText(text());
  if (toggleLabel_) toggleLabel_->SetText(LiteLocalization::ShowAnimalInfo());
}

void SettingsWindow::ShowFlag() {
  // Each language by its own name, whatever the language now.
  static const char* const kNames[] = {"Русский", "English", "Türkçe"};
  // An index outside 0 to 2 gives an empty name, while the flag below is clamped to the nearest
  // one: 3 would show the last flag.
  if (langName_) langName_->SetText(langIndex >= 0 && langIndex < 3 ? kNames[langIndex] : "");
  if (!langChangeButton || langs.empty()) return;
  if (auto* image = langChangeButton->object()->GetComponent<ImageView>())
    image->sprite = langs[size_t(std::clamp(langIndex, 0, int(langs.size()) - 1))];
}

