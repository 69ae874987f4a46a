// Every text of the collection's windows fits its box whole in all three
// languages, measured with the game's own font: long words, big counts and
// every animal's name and description included.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "collection/collection_fixture.h"
#include "collection/conditions_panel.h"
#include "collection/new_animal_window.h"
#include "collection/select_new_animal.h"
#include "core/lite_localization.h"
#include "gameplay/game_controller.h"
#include "platform/render.h"

using namespace wz;

namespace {

// Draws through the real renderer and notes where each text lands.
class TextRecorder : public Renderer {
 public:
  // Keeps a reference, so the real renderer must outlive the recorder. Only texts rendered through
  // this recorder are known to it by name.
  explicit TextRecorder(Renderer& real) : real_(real) {}
  struct Drawn {
    std::string text;
    RectF rect;
  };
  std::vector<Drawn> drawn;

  int width() const override { return real_.width(); }
  int height() const override { return real_.height(); }
  void Clear(Color c) override { real_.Clear(c); }
  void Present() override {}
  void DrawTexture(const Texture& tex, RectF dst, float angle, Color tint) override {
    // A texture that did not come from RenderText is not in the map; it is drawn but not noted.
    if (auto it = texts_.find(&tex); it != texts_.end()) drawn.push_back({it->second, dst});
    real_.DrawTexture(tex, dst, angle, tint);
  }
  void DrawGeometry(const Texture* t, const std::vector<Vertex>& v, const std::vector<int>& i) override {
    real_.DrawGeometry(t, v, i);
  }
  void FillRect(RectF r, Color c) override { real_.FillRect(r, c); }
  void FillRoundedRect(RectF r, float radius, Color c) override { real_.FillRoundedRect(r, radius, c); }
  void FillCircle(Vec2 centre, float radius, Color c) override { real_.FillCircle(centre, radius, c); }
  void DrawLine(Vec2 a, Vec2 b, float t, Color c) override { real_.DrawLine(a, b, t, c); }
  void SetClip(std::optional<RectF> clip) override { real_.SetClip(clip); }
  TexturePtr LoadImage(const std::string& path, int w, int h) override { return real_.LoadImage(path, w, h); }
  TexturePtr RenderText(const std::string& text, int px, FontWeight weight) override {
    TexturePtr t = real_.RenderText(text, px, weight);
    if (t) {
      texts_[t.get()] = text;
      // Holding the texture keeps its address from being reused. Otherwise a later texture at the
      // same address could be noted under an old text.
      keep_.push_back(t);
    }
    return t;
  }
  Vec2 MeasureText(const std::string& text, int px, FontWeight weight) override {
    return real_.MeasureText(text, px, weight);
  }
  bool SavePng(const std::string& path) override { return real_.SavePng(path); }
  Color ReadPixel(int x, int y) override { return real_.ReadPixel(x, y); }

 private:
  Renderer& real_;
  std::map<const Texture*, std::string> texts_;
  std::vector<TexturePtr> keep_;
};

constexpr int kMouse = 1, kFrog = 2;

class WindowTextsTest : public test::CollectionFixture {
 protected:
  // Draws the interface and checks every shown label under `window`: its
  // lines lie inside its box and, read together, give its whole text.
  void ExpectTextsFit(SceneObject* window) {
    TextRecorder r(*engine().renderer());
    DrawInterface(r);
    int checked = 0;
    for (Label* label : window->GetComponentsInChildren<Label>(false)) {
      // Blank labels have nothing to measure and do not count as checked.
      if (label->text.empty() || label->text == " ") continue;
      RectF box = label->object()->GetComponent<Rect>()->ScreenRect();
      std::vector<TextRecorder::Drawn> lines;
      // A label may be drawn as several lines, each a piece of its text. The centre decides which
      // box a line belongs to, so a line that sticks out over the edge is still picked up here and
      // then fails the bounds below.
      for (const auto& d : r.drawn)
        if (box.Contains(d.rect.Center()) && label->text.find(d.text) != std::string::npos) lines.push_back(d);
      // From top to bottom, which is the order in which the lines are read.
      std::sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.rect.y < b.rect.y; });
      std::string read;
      for (const auto& d : lines) {
        // Lines are joined with one space: "Choose an" above "animal" reads "Choose an animal".
        read += (read.empty() ? "" : " ") + d.text;
        EXPECT_GE(d.rect.x, box.x - 0.5f) << d.text;
        EXPECT_LE(d.rect.x + d.rect.w, box.x + box.w + 0.5f) << d.text;
        EXPECT_GE(d.rect.y, box.y - 1.5f) << d.text;
        EXPECT_LE(d.rect.y + d.rect.h, box.y + box.h + 1.5f) << d.text;
      }
      std::string whole = label->text;
      // A line break written in the text also separates two drawn lines, which were joined with a
      // space above, so it is compared as a space.
      std::replace(whole.begin(), whole.end(), '\n', ' ');
      // Bounds alone would pass a text whose last line was never drawn; comparing the whole text
      // catches a lost or shortened line.
      EXPECT_EQ(read, whole) << label->object()->name;
      ++checked;
    }
    // Without this, a window that shows no labels would pass with nothing measured.
    EXPECT_GT(checked, 0);
  }
};

TEST_F(WindowTextsTest, EveryTextFitsInEveryLanguage) {
  for (Lang lang : {Lang::RU, Lang::EN, Lang::TR}) {
    SCOPED_TRACE(int(lang));
    // The start comes again for each language, with rendering on because ExpectTextsFit draws
    // through the engine's renderer.
    StartWith({{kMouse, 7}, {kFrog, 12345}}, 1999999999, 1, {.render = true});
    LiteLocalization::SetLang(lang);

    // The map with a row's conditions open and numbers that run long.
    OpenMap();
    MapElement* mice = RowOf(kMouse);
    TapNext(mice);
    ASSERT_TRUE(mice->conditionsPanel->isShown());
    ExpectTextsFit(map()->object());
    // The frogs' row carries the five-digit count, so it is brought into view and the map is
    // measured a second time.
    ScrollIntoView(RowOf(kFrog));
    ExpectTextsFit(map()->object());
    Tap(map()->buttonClose);
    Advance(0.5f);

    // The card of every animal.
    NewAnimalWindow* card = controller()->newAnimalWindow;
    // Goes through the manager's own list, so an animal added to the catalogue is measured without
    // a change here. Each card is closed before the next one opens.
    for (AnimalSO* animal : manager()->animalsList) {
      SCOPED_TRACE(animal->key);
      controller()->ShowNewAnimalWindow(animal->prefabGame);
      Advance(0.3f);
      ASSERT_TRUE(card->isOpen());
      ExpectTextsFit(card->object());
      Tap(card->buttonClose);
      Advance(0.3f);
    }

    controller()->ShowSelectAnimal();
    Advance(0.3f);
    ExpectTextsFit(controller()->selectNewAnimal->object());
  }
}

}  // namespace
