// An open list window of 60 rows built like the collection map's (a framed,
// clipped picture, two arrow buttons, a badge and a price tag per row, an
// arrow between rows) over the running game scene, headless, and the game's
// own collection map with every row of the catalogue built. Each figure has
// its baseline in the same run: the same scene with the window shut.
#include <benchmark/benchmark.h>

#include "collection/map_window.h"
#include "core/game_manager.h"
#include "catalogue/animal_so.h"
#include "gameplay/game_controller.h"
#include "headless_game.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/scroll_view.h"
#include "platform/ui.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"
#include "ui/window.h"

using namespace wz;

namespace {

constexpr int kRows = 60;

class ListWindow : public WindowOf<ListWindow> {
 public:
  ScrollView* scroll = nullptr;
};

// Takes every draw call and does nothing: what is left is the interface's own work.
class NullRenderer : public Renderer {
 public:
  int calls = 0;
  int width() const override { return 540; }
  int height() const override { return 960; }
  void Clear(Color) override {}
  void Present() override {}
  void DrawTexture(const Texture&, RectF, float, Color) override { ++calls; }
  void DrawGeometry(const Texture*, const std::vector<Vertex>&, const std::vector<int>&) override { ++calls; }
  void FillRect(RectF, Color) override { ++calls; }
  void FillRoundedRect(RectF, float, Color) override { ++calls; }
  void FillCircle(Vec2, float, Color) override { ++calls; }
  void DrawLine(Vec2, Vec2, float, Color) override { ++calls; }
  void SetClip(std::optional<RectF>) override {}
  // One texture for every picture and text, as the real renderer's caches hand out theirs.
  TexturePtr LoadImage(const std::string&, int, int) override { return tex_; }
  TexturePtr RenderText(const std::string&, int, FontWeight) override { return tex_; }
  Vec2 MeasureText(const std::string& s, int px, FontWeight) override { return {float(s.size()) * px / 2, float(px)}; }
  bool SavePng(const std::string&) override { return true; }
  Color ReadPixel(int, int) override { return {}; }

 private:
  struct Tex : Texture {
    int width() const override { return 64; }
    int height() const override { return 32; }
  };
  TexturePtr tex_ = std::make_shared<Tex>();
};

void BuildRow(SceneObject* content, AnimalSO* animal) {
  auto* row = ui::MakeImage(content, "Row", palette::Panel);
  row->shadow = true;
  ui::RectOf(row->object())->Size({820, 300});
  SceneObject* r = row->object();
  auto* frame = ui::MakeImage(r, "Frame", palette::FieldInside);
  ui::RectOf(frame->object())->Size({250, 250});
  SceneObject* area = ui::MakeRect(frame->object(), "PictureArea");
  ui::RectOf(area)->Stretch().Size({-16, -16});
  area->AddComponent<ClipMask>();
  auto* picture = ui::MakeSpriteImage(area, "Image", animal->GetAnimalSprite());
  ui::RectOf(picture->object())->Size({260, 260});
  for (float side : {-1.f, 1.f}) {
    Button* b = ui::MakeButton(r, side < 0 ? "ArrowPrev" : "ArrowNext", "", palette::Accent, {120, 120});
    ui::RectOf(b->object())->Pos({side * 320, 0});
    ui::RectOf(ui::MakeSpriteImage(b->object(), "Icon", LoadSprite("ui/icon_plus.svg", 256, 256))->object())
        ->Stretch()
        .Size({-30, -30});
  }
  auto* badge = ui::MakeImage(r, "RoundCircle", palette::Available, ImageShape::Circle);
  ui::RectOf(badge->object())->Size({96, 96}).Pos({110, -100});
  ui::RectOf(ui::MakeLabel(badge->object(), "Count", "x3", 40, palette::TextLight)->object())->Stretch();
  SceneObject* price = ui::MakeRect(r, "Price");
  ui::RectOf(ui::MakeLabel(price, "LabelPrice", "250", 44, palette::Text)->object())->Size({200, 60});
  price->SetActive(false);
}

struct Game : HeadlessGame {
  ListWindow* window = nullptr;
  Game() : HeadlessGame("wobble-bench-scroll") {
    SceneObject* canvas = SceneManager::ActiveScene()->Find("Windows");
    window = Window::Create<ListWindow>(canvas, "ListWindow", {900, 1500});
    window->pauseGame = true;
    window->scroll = ui::MakeScrollView(window->object(), "List", {860, 1300});
    SceneObject* content = window->scroll->content()->object();
    auto& animals = GameManager::Instance->animalsList;
    for (int i = 0; i < kRows; ++i) {
      if (i > 0) ui::RectOf(ui::MakeImage(content, "Arrow", palette::AccentDark)->object())->Size({120, 60});
      BuildRow(content, animals[size_t(i) % animals.size()]);
    }
    engine().Advance(0.1f);
  }
  void SetOpen(bool open) {
    if (open && !window->isOpen()) {
      window->Open();
      window->scroll->SetVerticalNormalizedPosition(0);  // the map opens at its bottom end
    } else if (!open && window->isOpen()) {
      window->Close();
    }
    engine().Advance(0.5f);
    Time::SetTimeScale(0);  // both ways paused, so only the list differs
  }
  Vec2 ListCentre() const { return window->scroll->object()->GetComponent<Rect>()->ScreenRect().Center(); }
  // The collection map, opened the way the map button opens it.
  MapWindow* Map() { return GameManager::Instance->gameController->mapWindow; }
  void SetMapOpen(bool open) {
    if (open && !Map()->isOpen())
      GameManager::Instance->gameController->ShowMapWindow();
    else if (!open && Map()->isOpen())
      Map()->Hide();
    engine().Advance(0.5f);
    Time::SetTimeScale(0);
  }
  Vec2 MapCentre() { return Map()->m_ScrollRect->object()->GetComponent<Rect>()->ScreenRect().Center(); }
};

Game& TheGame() {
  static Game game;
  return game;
}

// Opens one window over the game: 0 none (the baseline), 1 the list
// window, 2 the collection map. Returns the label.
const char* Show(Game& g, int64_t which) {
  if (which != 2) g.SetMapOpen(false);
  g.SetOpen(which == 1);
  if (which == 2) g.SetMapOpen(true);
  return which == 0 ? "all shut (baseline)" : which == 1 ? "list open" : "collection map open";
}

// The frame: updates, layout and the interface walk (headless, nothing is
// rasterised). With the drawing walk below it makes a window's frame time.
void BM_Frame(benchmark::State& state) {
  Game& g = TheGame();
  const char* label = Show(g, state.range(0));
  for (auto _ : state) g.engine().Frame(1.f / 60);
  state.SetLabel(label);
}
BENCHMARK(BM_Frame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Frames with a finger going up and down across the middle of a list, a move every frame.
void DragFrames(benchmark::State& state, Game& g, Vec2 c) {
  Input& in = g.engine().input();
  in.PointerDown(c);
  g.engine().Frame(1.f / 60);
  float y = 0, step = 6;
  for (auto _ : state) {
    y += step;
    if (y > 200 || y < -200) step = -step;
    in.PointerMove(c + Vec2{0, y});
    g.engine().Frame(1.f / 60);
  }
  in.PointerUp(c);
  g.engine().Advance(2.f);
}

void BM_FrameWhileDragging(benchmark::State& state) {
  Game& g = TheGame();
  Show(g, 1);
  DragFrames(state, g, g.ListCentre());
}
BENCHMARK(BM_FrameWhileDragging)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
  Game& g = TheGame();
  Show(g, state.range(0));
  Vec2 c = g.ListCentre();
  for (auto _ : state) benchmark::DoNotOptimize(RaycastUI(c));
  state.SetLabel(state.range(0) ? "list open" : "list shut (baseline)");
}
BENCHMARK(BM_HitTest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DrawInterface(benchmark::State& state) {
  Game& g = TheGame();
  const char* label = Show(g, state.range(0));
  NullRenderer r;
  for (auto _ : state) DrawInterface(r);
  state.counters["draw calls"] = double(r.calls) / double(state.iterations());
  state.SetLabel(label);
}
BENCHMARK(BM_DrawInterface)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_MapFrameWhileDragging(benchmark::State& state) {
  Game& g = TheGame();
  Show(g, 2);
  DragFrames(state, g, g.MapCentre());
}
BENCHMARK(BM_MapFrameWhileDragging)->Unit(benchmark::kMicrosecond);

}  // namespace
