// The start line's looks after every drop: a clear line spawns the next
// animal, an occupied one warns, and the fifth occupied look in a row ends
// the game.
#include "core/game_manager.h"
#include "gameplay/dashed_line.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_over.h"
#include "gameplay/jelly.h"
#include "persistence/player_stats_storage.h"
#include "persistence/progress_writer.h"
#include "platform/log.h"
#include "platform/sprites.h"

using namespace wz;

void GameController::CheckAddNewAnimal() {
  if (!dashedLine || dashedLine->StayCount() <= 0) {
    animalStayOnStartLine = 0;
    AddAnimal(DrawNextAnimalId());
    return;
  }
  ++animalStayOnStartLine;
  if (animalStayOnStartLine >= 5) {
    GameOverNow();
    return;
  }
  FlashTriggeredJelly();
  After(object(), 1.0f, [this] { CheckAddNewAnimal(); });
}

void GameController::FlashTriggeredJelly() {
  Jelly* jelly = dashedLine->GetTriggeredJelly();
  if (!jelly) return;
  SpriteView* view = jelly->MainSprite();
  if (!view) return;
  DoColor(view, Color::Red(), 0.3f)->OnComplete([h = Handle<SpriteView>(view)] {
    if (SpriteView* v = h.get()) DoColor(v, Color::White(), 0.3f);
  });
}

bool GameController::IsAnimalStayOnStartLine() { return dashedLine && dashedLine->StayCount() > 0; }

void GameController::GameOverNow() {
  gameIsOver_ = true;
  field->Close();
  ProgressWriter::Batch batch(*GameManager::Instance->progressWriter);  // the empty field with score 0
  PlayerStatsStorage& stats = Stats();
  bool newHighscore = stats.UpdateHighscore();
  log::Info("Game over: score {}, best {}", stats.data.score, stats.data.highscore);
  SetVisible(blocking, true);
  if (!newHighscore) {
    if (gameOver) gameOver->Show(false);
  } else if (gameOverCongrats) {
    gameOverCongrats->Show(true);
  }
  stats.ResetScore();
  stats.SavePlayerStats(true);
}
