/*
 * Writes the running game out as text, going from GameManager::Instance to the stats, then the
 * collection, then the animals below the drop position. Any of these that is absent adds no lines,
 * so a scene without a game gives a short or empty list.
 */
#include "app/game_state_lines.h"

#include <cstdio>

#include "core/game_manager.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"

namespace {
// Hexadecimal floats: every bit shows, and reading them back is exact.
std::string Bits(float v) {
  char buf[32];
  // A float widens to double without loss; 1.5 is written as 0x1.8p+0.
  std::snprintf(buf, sizeof buf, "%a", double(v));
  return buf;
}
}  // namespace

std::vector<std::string> GameStateLines() {
  std::vector<std::string> out;
  GameManager* gm = GameManager::Instance;
  if (!gm) return out;
  if (gm->playerStats) {
    const PlayerStatsData& d = gm->playerStats->data;
    out.push_back("score " + std::to_string(d.score));
    out.push_back("coins " + std::to_string(d.money));
    out.push_back("highscore " + std::to_string(d.highscore));
    out.push_back("step " + std::to_string(d.step) + ", next animal " + std::to_string(d.animalDropID));
  }
  if (gm->inventoryStorage) {
    // Animal 3, collected 12 times, enabled and with merge index 2, becomes " 3x12+/2". A merge
    // index of 0 adds no suffix, and empty slots are skipped.
    std::string line = "collection";
    for (const auto& item : gm->inventoryStorage->inventory)
      if (item)
        line += " " + std::to_string(item->animalID) + "x" + std::to_string(item->collectedCount) +
                (item->enabled ? "+" : "") + (item->selectedMergeIndex ? "/" + std::to_string(item->selectedMergeIndex) : "");
    out.push_back(line);
  }
  GameController* gc = gm->gameController;
  if (!gc || !gc->animalStartPos) return out;
  for (Jelly* j : gc->animalStartPos->GetComponentsInChildren<Jelly>(false)) {
    wz::Vec3 c = j->GetCenterPos();
    std::optional<float> turn = j->RingRotation();
    // A missing rotation is written as "-", which keeps it distinct from a rotation of zero.
    std::string line = "animal " + std::to_string(j->animalID) + " at " + Bits(c.x) + " " + Bits(c.y) +
                       " turned " + (turn ? Bits(*turn) : "-");
    if (j == gc->lastAnimal.get()) line += " held";
    if (j->collided) line += " merging";
    else if (!j->canCollided) line += " not free";
    out.push_back(line);
  }
  return out;
}
