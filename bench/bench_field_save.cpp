// Saving and restoring a 60-animal field, beside a plain write of the same
// bytes. A save is timed twice: the frame's share (the writer thread's disk
// work left out) and until it is on disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench_run.h"
#include "core/game_manager.h"
#include "core/tag_manager.h"
#include "catalogue/animal_so.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "headless_game.h"
#include "persistence/game_field_storage.h"
#include "persistence/google_games_save_manager.h"
#include "persistence/player_stats_storage.h"
#include "platform/engine.h"
#include "platform/file_store.h"
#include "platform/log.h"
#include "platform/random.h"

using namespace wz;

namespace {

struct Game : HeadlessGame {
  Game() : HeadlessGame("wobble-bench-field") {}
  // Sixty animals lying in the box (placed, not simulated: the save does not
  // care), topped up after a restore has merged some of them.
  void Fill() {
    GameController* gc = GameManager::Instance->gameController;
    size_t lying = 0;
    for (Jelly* j : gc->animalStartPos->GetComponentsInChildren<Jelly>(false))
      if (j != gc->lastAnimal.get()) ++lying;
    random::Seed(3);
    for (size_t i = lying; i < 60; ++i) {
      AnimalSO* a = GameManager::Instance->GetAnimalByID(random::Range(0, 6));
      Jelly* j = Clone(*a->prefabGame, gc->animalStartPos);
      j->transform().SetPosition({random::RangeF(-4, 4), random::RangeF(-7.5f, 4), 0});
      j->SetSimulated(false);
    }
  }
};

Game& TheGame() {
  static Game game;
  return game;
}

// The field storage holding the sixty animals of the game.
GameFieldStorage& TheFilledField() {
  TheGame().Fill();
  GameFieldStorage& storage = *GameManager::Instance->gameFieldStorage;
  storage.SetGameField(GameManager::Instance->gameController->field->FieldSnapshot());
  return storage;
}

// The restore runs first: every save below asks for a cloud commit, and the
// games services' thread would work off that pile during a later restore,
// which would then time the pile (tens of seconds) instead of the restore.
void BM_FieldRestore(benchmark::State& state) {
  Game& g = TheGame();
  TheFilledField().Save(false);
  // The whole restore of the saved 60-animal field: the scene loads and the
  // staggered timeline runs on the virtual clock until the held animal is back.
  for (auto _ : state) {
    SceneManager::LoadScene(TagManager::TAG_GAME_SCENE);
    auto restored = [] {
      GameController* c = GameManager::Instance->gameController;
      return c && c->lastAnimal && c->canSaveGameField;
    };
    do g.engine().Advance(1.f / 60);
    while (!restored());
  }
}
BENCHMARK(BM_FieldRestore)->Unit(benchmark::kMillisecond)->Iterations(bench::Scaled(3));

void BM_FieldSave(benchmark::State& state) {
  const bool toDisk = state.range(0) != 0;
  Game& g = TheGame();
  g.Fill();
  GameController* gc = GameManager::Instance->gameController;
  GameFieldStorage& storage = *GameManager::Instance->gameFieldStorage;
  std::vector<Jelly*> animals;
  for (Jelly* j : gc->animalStartPos->GetComponentsInChildren<Jelly>(false))
    if (j != gc->lastAnimal.get()) animals.push_back(j);
  size_t i = 0;
  // A merge's save: the score and one animal change, and the statistics and
  // the field are written as one (through the journal).
  for (auto _ : state) {
    Jelly* j = animals[i++ % animals.size()];
    Vec3 p = j->transform().position();
    j->transform().SetPosition({p.x + (i % 2 ? 0.01f : -0.01f), p.y, 0});
    GameManager::Instance->playerStats->data.score += 1;
    gc->SaveGameField(true);
    if (!toDisk) state.PauseTiming();
    FileStore::WaitForSaves();
    if (!toDisk) state.ResumeTiming();
  }
  state.SetLabel(toDisk ? "until on disk" : "the frame's share");
  state.counters["animals"] = double(storage.gameField.size());
  state.counters["bytes"] = double(storage.GetJson().size());
}
BENCHMARK(BM_FieldSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(bench::Scaled(300));

void BM_PlainWriteOfTheSameBytes(benchmark::State& state) {
  Game& g = TheGame();
  std::string bytes = GameManager::Instance->gameFieldStorage->GetJson();
  std::string path = g.dir + "/plain.txt";
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}
BENCHMARK(BM_PlainWriteOfTheSameBytes)->Unit(benchmark::kMicrosecond)->Iterations(bench::Scaled(300));

// The cloud copy a merge sends: the statistics and the 60-animal field as
// one encrypted bundle, made on the frame that sends it.
void BM_CloudCopy(benchmark::State& state) {
  GameFieldStorage& storage = TheFilledField();
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = GoogleGamesSaveManager::MakeSavedGameBytes(*GameManager::Instance->playerStats, storage).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_CloudCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
