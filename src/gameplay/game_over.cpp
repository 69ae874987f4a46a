/*
 * Builds the two end-of-game screens and plays them when GameController::GameOverNow calls Show.
 * Build assembles one variant hidden: the ordinary one gets a climbing character and a tap hint,
 * the congratulation one gets confetti, and the fields of the other variant stay empty, which Show
 * allows for. Show types out the score, starts the music and, half a second later, opens the
 * leaderboard. The game scene is loaded again when that leaderboard hides, or on a tap once
 * canClose is set.
 */
#include "gameplay/game_over.h"

#include "core/audio_manager.h"
#include "core/game_manager.h"
#include "core/tag_manager.h"
#include "persistence/game_field_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/tween.h"
#include "services/google_play_manager.h"
#include "services/leaderboard_window.h"
#include "ui/design_texts.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {

// The interface is laid out at 100 reference pixels per world unit.
constexpr float kCanvasPerWorld = 100.f;

// Confetti falling from above the score, in the world (they are drawn by the screen).
std::vector<ParticleEmitter*> BuildConfetti() {
  std::vector<ParticleEmitter*> out;
  SceneObject* holder = SceneObject::Create("Celebration");
  for (int i = 0; i < 3; ++i) {
    SceneObject* fx = holder->CreateChild("Confetti" + std::to_string(i));
    // The three emitters stand at x -3.5, 0 and 3.5, all at height 4.5.
    fx->transform.localPosition = {-3.5f + 3.5f * float(i), 4.5f, 0};
    auto* p = fx->AddComponent<ParticleEmitter>();
    p->settings.burst = 40;
    p->settings.rate = 18;
    p->settings.duration = 1e6f;
    p->settings.speedMin = 3;
    p->settings.speedMax = 7;
    p->settings.sizeMin = 0.2f;
    p->settings.sizeMax = 0.42f;
    p->settings.stars = true;
    p->settings.colors = {Color::Hex(0xFFD54F), Color::Hex(0xFF7043), Color::Hex(0x4FC3F7),
                          Color::Hex(0xBA68C8), Color::Hex(0x81C784)};
    p->sortingOrder = 80;
    // Emitters wait inactive, so nothing falls until Show switches them on for a new record.
    fx->SetActive(false);
    out.push_back(p);
  }
  return out;
}

SpritePtr UiArt(const std::string& name) { return LoadSprite("ui/" + name + ".svg", 256, 256); }

}  // namespace

GameOver* GameOver::Build(SceneObject* canvas, bool congrats) {
  auto* over = Window::CreateFullScreen<GameOver>(canvas, congrats ? "GameOverCongrats" : "GameOver",
                                                  Color::Hex(0x2B1B10, congrats ? 0.45f : 0.6f));
  SceneObject* content = over->motion;
  // The confetti fall behind the title and the score, which stay readable;
  // they belong to this screen, so a window opened on top covers them.
  EffectLayer* confetti = nullptr;
  if (congrats) {
    confetti = ui::MakeRect(content, "Confetti")->AddComponent<EffectLayer>();
    ui::RectOf(confetti->object())->Stretch();
  }
  auto* title = ui::MakeLabel(content, "Title",
                              congrats ? design_texts::NewRecordTitle() : design_texts::GameOverTitle(), 100,
                              congrats ? palette::Coin : palette::TextLight);
  title->outline = true;
  ui::RectOf(title->object())->Size({1000, 140}).Pos({0, 610});

  auto* panel = ui::MakeImage(content, "ScorePanel", palette::Panel);
  panel->shadow = true;
  panel->raycastTarget = false;
  // The ordinary panel sits 190 to the left to leave room for the character at x 330; without a
  // character the panel is centred.
  ui::RectOf(panel->object())->Size({560, 260}).Pos({congrats ? 0.f : -190.f, 380});
  auto* caption = ui::MakeLabel(panel->object(), "Caption", design_texts::YourScore(), 48, palette::Text,
                                FontWeight::Regular);
  ui::RectOf(caption->object())->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Size({520, 80}).Pos({0, -24});
  auto* score = ui::MakeLabel(panel->object(), "Score", "", 120, palette::AccentDark);
  ui::RectOf(score->object())->Size({520, 150}).Pos({0, -30});
  over->scorePanel = panel->object();
  over->scoreLabel = score;

  if (congrats) {
    // The emitters live in the world, outside the canvas, so the screen keeps references to switch
    // them and hands them to the effect layer to be drawn. The layer exists only in this variant.
    for (ParticleEmitter* p : BuildConfetti()) over->particles.emplace_back(p);
    for (ParticleEmitter* p : over->particles) confetti->Add(p);
  } else {
    // The keeper climbs into view beside the score and stays there, peeking
    // out from behind the leaderboard when it opens.
    SceneObject* holder = ui::MakeRect(content, "KeeperHolder");
    // The holder gives the character its base height of 560; Show moves the character inside it,
    // from -1240 to -234, so it comes to rest at 326 in the content.
    ui::RectOf(holder)->Size({0, 0}).Pos({330, 560});
    auto* monkey = ui::MakeSpriteImage(holder, "Character", UiArt("mascot_keeper"));
    ui::RectOf(monkey->object())->Size({380, 380});
    monkey->object()->SetActive(false);
    over->monkey = monkey->object();
    // Only this variant gets the hint, because canClose turns true only when a character finishes
    // its climb.
    auto* hint = ui::MakeLabel(content, "Hint", design_texts::TapToContinue(), 44, palette::TextLight,
                               FontWeight::Regular);
    ui::RectOf(hint->object())->Anchor({0.5f, 0}).Pivot({0.5f, 0}).Size({1000, 80}).Pos({0, 60});
  }
  return over;
}

// Needs the game manager with its stats, field storage and, for a new record, its Google Play
// manager; the audio manager may be absent.
void GameOver::Show(bool newHighscore) {
  GameManager* gm = GameManager::Instance;
  // Read before anything else here; the caller resets the score to 0 right after Show returns.
  int finalScore = gm->playerStats->data.score;
  Open();
  // GameOverNow calls this inside its progress batch, so the emptied field is kept together with
  // the score of 0.
  gm->gameFieldStorage->Clear();
  // Taps are ignored from here until the climb ends. With no character, or with a new record, this
  // stays false and the way on is through the leaderboard.
  canClose = false;
  if (monkey) {
    if (newHighscore) {
      monkey->SetActive(false);
    } else {
      monkey->SetActive(true);
      Vec3 p = monkey->transform.localPosition;
      // Heights are kept in world units, so -12.4 becomes -1240 canvas pixels. Setting the start
      // each time lets the climb begin from below again.
      monkey->transform.localPosition = {p.x, startY * kCanvasPerWorld, 0};
      DoLocalMoveY(monkey, targetY * kCanvasPerWorld, 1.0f)->OnComplete([this] { canClose = true; });
    }
  }
  if (scorePanel) scorePanel->SetActive(true);
  if (scoreLabel) {
    scoreLabel->SetText("");
    // The score takes 2 seconds to type out, so it is still running when the leaderboard opens at
    // 0.5.
    DoText(scoreLabel, std::to_string(finalScore), 2.0f);
  }
  if (newHighscore) {
    for (ParticleEmitter* p : particles) p->object()->SetActive(true);
    gm->googlePlayManager->SendHighscore(finalScore);
    if (gm->audioManager) gm->audioManager->PlayWinMusic();
  } else {
    if (gm->audioManager) gm->audioManager->PlayLoseMusic();
    for (ParticleEmitter* p : particles) p->object()->SetActive(false);
  }
  TweenPtr open = DelayedCall(
      0.5f,
      [this] {
        if (!leaderboardWindow) return;
        leaderboardWindow->Show(true);
        // Set after the leaderboard is shown: hiding it starts the next game. The manager is
        // checked again because this runs at a later time.
        leaderboardWindow->SetOnHide([] {
          if (GameManager::Instance) GameManager::Instance->LoadScene(TagManager::TAG_GAME_SCENE, 0.1f);
        });
      },
      true);
  // The delayed call uses this window, so it is tied to the window's object.
  open->SetTarget(object());
}

// A tap during the climb does nothing.
void GameOver::OnPointerClick(const PointerEvent&) {
  if (canClose) GameManager::Instance->LoadScene(TagManager::TAG_GAME_SCENE, 0.1f);
}

