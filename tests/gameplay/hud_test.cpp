// The HUD as a player sees it: long numbers in every language stay in their
// boxes, clear of the coins and the buttons, also while the score punches;
// "+points" labels of merges that finish together stay readable.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/event_names.h"
#include "gameplay/add_poins_show_ui.h"
#include "gameplay/game_controller.h"
#include "platform/event_bus.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

class HudTest : public test::GameFixture {
 protected:
  void Start(const std::string& lang, int score, int best, int money) {
    StopApp();
    data_ = std::make_unique<test::TempDir>();
    std::ofstream(dataDir() + "/prefs.json") << R"({"saved_lang":")" << lang << "\"}";
    WriteStored("H_player_stats_data", "{\"highscore\":" + std::to_string(best) +
                                           ",\"score\":" + std::to_string(score) +
                                           ",\"money\":" + std::to_string(money) + "}");
    StartApp({.render = true});
    gc = controller();
    // Shown from the 21st animal of a game on; here from the start.
    gc->btChangeAnimalAD->object()->SetActive(true);
  }
  static RectF Box(const Component* c) { return c->object()->GetComponent<Rect>()->ScreenRect(); }
  // A fresh picture of the frame.
  Renderer& Draw() {
    EXPECT_TRUE(engine().SaveScreenshot(shots_.path() + "/hud.png"));
    return *engine().renderer();
  }
  // Pixels of `region` that are not the white of the panel.
  int Ink(Renderer& r, RectF region) {
    int n = 0;
    for (int y = int(std::ceil(region.y)); y < int(region.y + region.h); ++y)
      for (int x = int(std::ceil(region.x)); x < int(region.x + region.w); ++x) {
        Color c = r.ReadPixel(x, y);
        n += c.r + c.g + c.b < 2.9f;
      }
    return n;
  }
  static RectF Between(float left, float right, float top, float bottom) {
    return {left + 1, top, right - left - 2, bottom - top};
  }
  struct Gaps {
    std::vector<std::pair<const char*, RectF>> list;
  };
  // The panel between the labels (at rest) and their neighbours, where no
  // text belongs; a button's soft shadow reaches a few pixels beyond it.
  Gaps GapsAround() {
    const float shade = 8;
    RectF score = Box(gc->scoreLabel), best = Box(gc->highscoreLabel), money = Box(gc->moneyLabel);
    RectF coin =
        gc->moneyLabel->object()->parent()->FindChild("CoinIcon")->GetComponent<Rect>()->ScreenRect();
    RectF change = Box(gc->btChangeAnimalAD), buttons = Box(gc->btSettings);
    RectF panel = gc->moneyLabel->object()->parent()->GetComponent<Rect>()->ScreenRect();
    return {{
        {"score to coins", Between(score.x + score.w, coin.x, score.y, change.y - shade)},
        {"score to best", Between(score.x, score.x + score.w, score.y + score.h, best.y)},
        {"best to change-animal", Between(best.x + best.w, change.x - shade, best.y, best.y + best.h)},
        {"coins to the panel's edge",
         Between(money.x + money.w, panel.x + panel.w - shade, money.y, buttons.y - shade)},
    }};
  }
  GameController* gc = nullptr;
  test::TempDir shots_;
};

bool Overlap(RectF a, RectF b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(HudTest, FiveDigitNumbersInEveryLanguageStayInTheirBoxesAlsoWhileTheScorePunches) {
  for (const char* lang : {"en", "tr", "ru"}) {
    SCOPED_TRACE(lang);
    Start(lang, 12345, 99999, 99999);
    for (const Component* c :
         {static_cast<Component*>(gc->btChangeAnimalAD), static_cast<Component*>(gc->btMap)}) {
      EXPECT_FALSE(Overlap(Box(gc->scoreLabel), Box(c))) << c->object()->name;
      EXPECT_FALSE(Overlap(Box(gc->highscoreLabel), Box(c))) << c->object()->name;
    }
    Renderer& r = Draw();
    EXPECT_GT(Ink(r, Box(gc->scoreLabel)), 200) << "the score is drawn";
    EXPECT_GT(Ink(r, Box(gc->moneyLabel)), 100) << "the coins are drawn";
    for (auto& [name, gap] : GapsAround().list) {
      ASSERT_GT(gap.w, 2) << name;
      EXPECT_EQ(Ink(r, gap), 0) << name;
    }
    // A merge punches the score: it grows, but only inside its own box (the
    // longest text, Russian, has the least room; a look every other frame).
    if (std::string(lang) != "ru") continue;
    const Gaps atRest = GapsAround();
    EventBus::Emit(EventNames::SHAKE_SCORE_TEXT_UI);
    float biggest = 1;
    for (int frame = 0; frame < 20; frame += 2) {
      Advance(2.f / 60);
      biggest = std::max(biggest, gc->scoreLabel->transform().localScale.y);
      Renderer& during = Draw();
      for (auto& [name, gap] : atRest.list) ASSERT_EQ(Ink(during, gap), 0) << name << " at frame " << frame;
    }
    EXPECT_GT(biggest, 1.3f) << "the punch played";
  }
}

struct PointsCase {
  const char* name;
  std::vector<Vec3> at;  // world points of merges, in order
  float apart;           // seconds between them
  bool stayPut;          // far enough apart to start where they are
};

TEST_F(HudTest, PointsLabelsOfMergesThatFinishTogetherNeverOverlap) {
  const PointsCase cases[] = {
      {"two at one point", {{0, -2, 0}, {0, -2, 0}}, 0, false},
      {"three at one point", {{1, -3, 0}, {1, -3, 0}, {1, -3, 0}}, 0, false},
      {"two side by side", {{-0.5f, -2, 0}, {0.5f, -2, 0}}, 0, false},
      {"one after another", {{0, -2, 0}, {0, -2, 0}}, 0.3f, false},
      {"far apart", {{-3, -2, 0}, {3, -2, 0}}, 0, true},
  };
  for (const PointsCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartFreshApp({.render = true});
    gc = controller();
    Renderer& r = *engine().renderer();
    for (size_t i = 0; i < c.at.size(); ++i) {
      if (i > 0 && c.apart > 0) Advance(c.apart);
      gc->ShowAddPointsText(c.at[i], 120 + int(i), 12);
    }
    std::vector<Vec3> starts;
    for (size_t i = 0; i < gc->forSpawn->childCount(); ++i)
      if (auto* l = gc->forSpawn->child(i)->GetComponent<AddPoinsShowUI>(); l && l->object()->activeSelf())
        starts.push_back(l->object()->transform.localPosition);
    ASSERT_EQ(starts.size(), c.at.size());
    if (c.stayPut) {
      EXPECT_EQ(starts[0].y, starts[1].y);
    }

    // The texts as drawn, frame by frame, until the labels are gone.
    const float cs = CanvasScale(r);
    auto textRect = [&](Label* l) {
      RectF box = l->object()->GetComponent<Rect>()->ScreenRect();
      float k = box.h / (l->object()->GetComponent<Rect>()->sizeDelta.y * cs);
      Vec2 m = r.MeasureText(l->text, int(std::lround(l->fontSize * cs * k)), l->weight);
      return RectF{box.x + (box.w - m.x) / 2, box.y + (box.h - m.y) / 2, m.x, m.y};
    };
    int looked = 0;
    for (int frame = 0; frame < 90; ++frame) {
      Advance(1.f / 60);
      std::vector<std::vector<RectF>> texts;
      for (size_t i = 0; i < gc->forSpawn->childCount(); ++i) {
        auto* l = gc->forSpawn->child(i)->GetComponent<AddPoinsShowUI>();
        if (!l || !l->object()->activeInHierarchy()) continue;
        texts.push_back({textRect(l->pointsLabel), textRect(l->coinsLabel)});
      }
      for (size_t a = 0; a < texts.size(); ++a)
        for (size_t b = a + 1; b < texts.size(); ++b)
          for (RectF ra : texts[a])
            for (RectF rb : texts[b]) ASSERT_FALSE(Overlap(ra, rb)) << "frame " << frame;
      looked += texts.size() > 1;
    }
    EXPECT_GT(looked, 30);
  }
}

}  // namespace
