#pragma once
// The game with a prepared collection and balance, and a finger that taps
// interface objects and drags and wheels the map through the input queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/animal_so.h"
#include "collection/map_element.h"
#include "collection/map_window.h"
#include "gameplay/jelly.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/input.h"
#include "platform/scroll_view.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

namespace test {

// An entry of the stored collection.
struct Entry {
  int animalID = 0;
  int collectedCount = 0;
  bool enabled = false;
  int selectedMergeIndex = 0;
};

// A case of the tables of marks: a prepared collection and balance, and
// whether the mark shows.
struct MarkCase {
  const char* name;
  std::vector<Entry> collection;
  int money;
  bool marked;
};

class CollectionFixture : public GameFixture {
 protected:
  // Starts the game with this collection and these statistics stored.
  void StartWith(const std::vector<Entry>& collection, int money, int showAnimalInfoWindow = 0,
                 GameOptions options = {}) {
    std::string items;
    for (const Entry& e : collection) {
      if (!items.empty()) items += ",";
      items += "{\"animalID\":" + std::to_string(e.animalID) +
               ",\"collectedCount\":" + std::to_string(e.collectedCount) +
               ",\"enabled\":" + (e.enabled ? "true" : "false") +
               ",\"selectedMergeIndex\":" + std::to_string(e.selectedMergeIndex) + ",\"wasShowInfo\":true}";
    }
    WriteStored(InventoryStorage::FILE_NAME, "{\"Items\":[" + items + "]}");
    WriteStored(PlayerStatsStorage::FILE_NAME,
                "{\"musicVolume\":0.25,\"soundVolume\":0.5,\"money\":" + std::to_string(money) +
                    ",\"showAnimalInfoWindow\":" + std::to_string(showAnimalInfoWindow) + "}");
    StartApp(options);
  }

  static wz::Vec2 CentreOf(const wz::SceneObject* o) {
    return o->GetComponent<wz::Rect>()->ScreenRect().Center();
  }
  // A press and a release a frame later, then a frame for what follows.
  void TapScreen(wz::Vec2 at) {
    engine().input().PointerDown(at);
    Advance(1.f / 60);
    engine().input().PointerUp(at);
    Advance(1.f / 60);
  }
  void Tap(const wz::SceneObject* o) { TapScreen(CentreOf(o)); }
  void Tap(const wz::Component* c) { Tap(c->object()); }
  // A finger pressed at `from`, moved to `to` over `frames` frames and lifted there.
  void Drag(wz::Vec2 from, wz::Vec2 to, int frames) {
    engine().input().PointerDown(from);
    Advance(1.f / 60);
    for (int i = 1; i <= frames; ++i) {
      engine().input().PointerMove(from + (to - from) * (float(i) / float(frames)));
      Advance(1.f / 60);
    }
    engine().input().PointerUp(to);
    Advance(1.f / 60);
  }
  void Wheel(wz::Vec2 at, float notches) {
    engine().input().Wheel(at, notches);
    Advance(1.f / 60);
  }

  MapWindow* map() { return controller()->mapWindow; }
  wz::ScrollView* list() { return map()->m_ScrollRect; }
  // Opens the map with the HUD button and lets its motion play.
  void OpenMap() {
    Tap(controller()->btMap);
    Advance(0.4f);
  }
  // The map rows in chain order, the first animal's first.
  std::vector<MapElement*> Rows() {
    std::vector<MapElement*> out;
    wz::SceneObject* content = map()->scrollContent;
    for (size_t i = 0; i < content->childCount(); ++i) {
      wz::SceneObject* c = content->child(i);
      if (c->isDestroyed()) continue;
      if (auto* e = c->GetComponent<MapElement>()) out.push_back(e);
    }
    return out;
  }
  // The row that holds the animal among its alternatives.
  MapElement* RowOf(int animalID) {
    for (MapElement* e : Rows())
      for (AnimalSO* a : e->animalsData)
        if (a->id == animalID) return e;
    ADD_FAILURE() << "no row holds animal " << animalID;
    return nullptr;
  }
  // Wheels the list until the whole row is inside the viewport.
  void ScrollIntoView(MapElement* row) {
    wz::RectF view = list()->object()->GetComponent<wz::Rect>()->ScreenRect();
    for (int i = 0; i < 200; ++i) {
      wz::RectF r = row->object()->GetComponent<wz::Rect>()->ScreenRect();
      if (r.y >= view.y && r.y + r.h <= view.y + view.h) return;
      Wheel(view.Center(), r.y < view.y ? 1.f : -1.f);
    }
    ADD_FAILURE() << "the row never came into view";
  }
  void TapNext(MapElement* row) {
    ScrollIntoView(row);
    Tap(row->arrowNext);
  }
  void TapPrev(MapElement* row) {
    ScrollIntoView(row);
    Tap(row->arrowPrev);
  }
  const InventoryData* Stored(int animalID) {
    return manager()->inventoryStorage->GetInventoryData(animalID);
  }
  int Money() { return manager()->playerStats->data.money; }
  // An animal of `id` in play at a world point, as if it had been dropped there.
  Jelly* Free(int id, wz::Vec2 at) {
    Jelly* j = wz::Clone(*manager()->GetAnimalByID(id)->prefabGame, controller()->animalStartPos);
    j->transform().SetPosition({at.x, at.y, 0});
    j->SetSimulated(true);
    j->SetSpawning(false);
    return j;
  }
  // Two animals of `id` meet on the floor; runs until the merge has taken them.
  void MergeTwo(int id) {
    Jelly* a = Free(id, {-2.f, -7.f});
    Jelly* b = Free(id, {-1.8f, -5.f});
    ASSERT_TRUE(AdvanceUntil([&] { return a->collided && b->collided; }, 5.f)) << "no merge of " << id;
  }
};

}  // namespace test
