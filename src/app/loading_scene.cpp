// The loading scene: the manager object with its audio player, and the
// loading screen.
#include "app/loading_controller.h"
#include "app/manager_links.h"
#include "app/scenes.h"
#include "catalogue/animal_so.h"
#include "catalogue/game_content.h"
#include "core/audio_manager.h"
#include "core/game_manager.h"
#include "core/tag_manager.h"
#include "gameplay/game_controller.h"
#include "monetisation/remote_config.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/sprites.h"
#include "platform/tween.h"
#include "ui/palette.h"
#include "ui/saving_off_notice.h"
#include "ui/toast_message.h"
#include "ui/ui_factory.h"

namespace {

// linkApp is assigned right after the component is added, so that it is in place when the
// manager's start step calls it. The audio manager is handed over last, with its clips already
// set.
void BuildManager() {
  wz::SceneObject* managerObj = wz::SceneObject::Create("GameManager");
  auto* manager = managerObj->AddComponent<GameManager>();
  manager->linkApp = LinkManager;

  wz::SceneObject* audioObj = managerObj->CreateChild("AudioManager");
  // Both sources are created before AudioManager is added, so they already stand under audioObj
  // when it joins.
  audioObj->CreateChild("Music")->AddComponent<wz::AudioSource>();
  audioObj->CreateChild("Effects")->AddComponent<wz::AudioSource>();
  auto* audio = audioObj->AddComponent<AudioManager>();
  wz::Engine& e = wz::Engine::Get();
  audio->levelMusic = wz::LoadClip(e.AssetPath("sounds/level.ogg"));
  audio->winMusic = wz::LoadClip(e.AssetPath("sounds/win.ogg"));
  audio->loseMusic = wz::LoadClip(e.AssetPath("sounds/lose.ogg"));
  audio->animalMergedFX = wz::LoadClip(e.AssetPath("sounds/merge.ogg"));
  manager->audioManager = audio;
}

void BuildScreen() {
  ui::MakeMainCamera();

  wz::SceneObject* canvas = ui::MakeCanvas("LoadingCanvas", 0);
  auto* backdrop = ui::MakeImage(canvas, "Backdrop", palette::BackgroundLow, wz::ImageShape::Rect);
  // The anchors stretch the image over the full width and from 0 to 0.42 of the canvas height; the
  // zero size adds nothing to that.
  ui::RectOf(backdrop->object())->Anchor({0, 0}, {1, 0.42f}).Pivot({0.5f, 0}).Size({0, 0});

  // A little parade of the first animals above the title.
  if (GameContent* content = GameContent::Get()) {
    const auto& list = content->catalogue.list();
    // A catalogue with fewer than five animals shows just those it has.
    int shown = std::min<int>(5, int(list.size()));
    for (int i = 0; i < shown; ++i) {
      auto* img = ui::MakeSpriteImage(canvas, "Parade" + std::to_string(i), list[size_t(i)]->GetAnimalSprite());
      // The pictures grow by 26 along the row: 150, 176, 202, 228, 254. Their x runs from -400 to
      // 400 in steps of 200, and a fifth of the size lifts the bigger ones a little, from y 360 to
      // 380.8.
      float size = 150 + 26.f * float(i);
      ui::RectOf(img->object())->Size({size, size}).Pos({-400.f + 200.f * float(i), 330 + size * 0.2f});
      // A gentle wobble, one after another along the parade.
      wz::SequencePtr bounce = wz::NewSequence();
      bounce->AppendInterval(0.12f * float(i));
      bounce->Append(wz::DoScale(img->object(), wz::Vec3{1.08f, 0.93f, 1}, 0.35f));
      bounce->Append(wz::DoScale(img->object(), wz::Vec3{1, 1, 1}, 0.35f));
      // The first and last pauses add up to 0.6, so each loop lasts 1.3 seconds for every picture
      // and the wobbles keep their offsets. The last picture (i = 4) waits 0.48 before and 0.12
      // after. A parade of more than six would make this pause negative.
      bounce->AppendInterval(0.6f - 0.12f * float(i));
      bounce->SetLoops(-1);
      bounce->SetTarget(img->object());
    }
  }

  auto* title = ui::MakeLabel(canvas, "Title", "Wobble Zoo", 132, palette::Accent);
  title->outline = true;
  title->outlineColor = palette::FrameDark;
  ui::RectOf(title->object())->Size({1000, 200}).Pos({0, 80});

  // Left empty here; LoadingController::OnStart fills it and the version label.
  auto* loading = ui::MakeLabel(canvas, "LoadingLabel", "", 64, palette::Text);
  ui::RectOf(loading->object())->Size({900, 100}).Pos({0, -220});

  auto* version = ui::MakeLabel(canvas, "VersionLabel", "", 36, palette::Text, wz::FontWeight::Regular);
  version->align = wz::TextAlign::Right;
  ui::RectOf(version->object())->Anchor({1, 0}).Pivot({1, 0}).Size({400, 60}).Pos({-24, 24});

  auto* controller = canvas->AddComponent<LoadingController>();
  controller->loadingLabel = loading;
  controller->versionLabel = version;
}

}  // namespace

void BuildLoadingScene() {
  BuildManager();
  BuildScreen();
  ToastMessage::Build();
  // The advertising settings are fetched once per launch, early; a game
  // being played when they arrive counts down the new interval.
  RemoteConfig::onAdInterval = [](int seconds) {
    // With no game being played the seconds are dropped here.
    if (GameManager* gm = GameManager::Instance; gm && gm->gameController)
      gm->gameController->SetTimeForAd(seconds);
  };
  // Created after onAdInterval is set, so an answer cannot come before there is a listener.
  wz::SceneObject::Create("RemoteConfig")->AddComponent<RemoteConfig>();
  SavingOffNotice::Build();
}

// Only hands over the builders; a scene is built when the scene manager calls its function.
void RegisterScenes() {
  wz::SceneManager::Register(TagManager::TAG_LOADING_SCENE, 0, [](wz::Scene&) { BuildLoadingScene(); });
  wz::SceneManager::Register(TagManager::TAG_GAME_SCENE, 1, [](wz::Scene&) { BuildGameScene(); });
}
