// The frame's lists of components that update, late-update and draw: kept
// as components come and go, they must call in the same order as a walk of
// the tree would, whatever changed in the tree since the last frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprites.h"
#include "support/temp_dir.h"

using namespace wz;

namespace {

// Declared ahead of its definition because keptRoots below already names pointers to it.
class Ticker;
// Every Ticker and Marker call writes through this pointer without a null check, so a frame may
// only run between SetUp, which points it at the fixture's own log, and TearDown, which clears it.
std::vector<std::string>* gCalls = nullptr;
std::vector<Ticker*> keptRoots;  // roots a change kept across scenes

class Ticker : public ComponentBase<Ticker> {
 public:
  std::string tag;
  std::function<void()> onUpdate;  // runs during this component's update
  void OnUpdate() override {
    // Logged before the hook runs, so whatever the hook switches off or adds can only show in the
    // entries after this one.
    gCalls->push_back("u:" + tag);
    if (onUpdate) onUpdate();
  }
  void OnLateUpdate() override { gCalls->push_back("l:" + tag); }
};

// Derives from Drawable directly, so it writes CloneComponent itself. The clone comes from the
// copy constructor and logs under the same tag as its source.
class Marker : public Drawable {
 public:
  std::string tag;
  void Draw(Renderer&, const Camera&) override { gCalls->push_back("d:" + tag); }
  std::unique_ptr<Component> CloneComponent() const override { return std::make_unique<Marker>(*this); }
};

class FrameListsTest : public ::testing::Test {
 protected:
  // The log pointer is set before the engine exists, so no call can come too early. The scene
  // holds only a camera, which Draw takes as an argument; each test adds its own objects
  // afterwards.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    gCalls = &calls;
    EngineConfig c;
    c.headless = true;
    c.render = true;
    c.drawHeadless = true;  // every frame draws, as a window does
    c.audio = false;
    c.dataDir = dir.path();
    engine = std::make_unique<Engine>(c, MakeHost(c));
    SceneManager::Register("S", 0, [](Scene&) { SceneObject::Create("Camera")->AddComponent<Camera>(); });
    engine->StartScene("S");
  }
  void TearDown() override {
    // The engine goes first, so components that die with it still find the log in place.
    engine.reset();
    gCalls = nullptr;
  }

  Ticker* AddTicker(SceneObject* o, const std::string& tag) {
    auto* t = o->AddComponent<Ticker>();
    t->tag = tag;
    return t;
  }
  Marker* AddMarker(SceneObject* o, const std::string& tag, int order) {
    auto* m = o->AddComponent<Marker>();
    m->tag = tag;
    m->sortingOrder = order;
    return m;
  }

  // What one frame calls, of one kind ("u", "l" or "d").
  std::vector<std::string> Frame(const std::string& kind) {
    // Drops the previous frame's entries, so two calls of Frame in a row never mix their results.
    calls.clear();
    engine->Advance(1.f / 60);
    // Keeps the entries whose prefix matches and cuts it off: with kind "u", "u:a1" gives "a1"
    // while "l:a1" and "d:a1" are left out.
    std::vector<std::string> out;
    for (auto& c : calls)
      if (c.rfind(kind + ":", 0) == 0) out.push_back(c.substr(kind.size() + 1));
    return out;
  }

  // The tickers a depth-first walk of the live tree meets, kept roots first.
  static std::vector<std::string> WalkOrder() {
    // The reference answer, worked out from the tree alone and never from the logged calls, so a
    // list that fell out of step cannot agree with it by accident.
    std::vector<std::string> out;
    auto add = [&](const SceneObject& root) {
      // The walk does not look at the component's own switch, hence the enabled() test: a disabled
      // ticker stays in the tree but must not be expected.
      for (Ticker* t : root.GetComponentsInChildren<Ticker>(false))
        if (t->enabled()) out.push_back(t->tag);
    };
    Scene* active = SceneManager::ActiveScene();
    std::vector<const SceneObject*> kept;
    for (Ticker* t : keptRoots)
      if (t) kept.push_back(t->object());
    for (const SceneObject* k : kept) add(*k);
    // A kept root that is still among the active scene's roots was walked above; without the
    // search its whole subtree would be expected twice.
    for (size_t i = 0; i < active->rootCount(); ++i)
      if (std::find(kept.begin(), kept.end(), active->root(i)) == kept.end()) add(*active->root(i));
    return out;
  }

  // Members are destroyed in reverse order, so the engine, declared last, goes before the log and
  // the folder it was given.
  test::TempDir dir;
  std::vector<std::string> calls;
  std::unique_ptr<Engine> engine;
};

using Objects = std::vector<SceneObject*>;

// One change to the tree and the name its test case gets. The change receives the objects by fixed
// position: 0 is a, 1 is a1, 2 is a11, 3 is c, 4 is a2 and 5 is b.
struct TreeChange {
  const char* name;
  std::function<void(std::vector<SceneObject*>&)> change;
};

// Roots a, b, c; a has children a1, a2; a1 has a11. Every object ticks.
std::vector<TreeChange> TreeChanges() {
  // Expected orders follow from the tree after each change. Moving a1 under c takes a11 along and
  // gives a, a2, b, c, a1, a11; making a1 the last sibling gives a, a2, a1, a11, b, c.
  return {
      {"MoveUnderAnotherParent", [](Objects& o) { o[1]->SetParent(o[3]); }},  // a1 under c
      {"MoveToTheRoots", [](Objects& o) { o[2]->SetParent(nullptr); }},
      {"LastSibling", [](Objects& o) { o[1]->SetAsLastSibling(); }},
      {"RootLastSibling", [](Objects& o) { o[0]->SetAsLastSibling(); }},
      {"SwitchOffAndOnAgain",
       [](Objects& o) {
         // The tree is the same before and after, so the order must be too: the tickers of a's
         // subtree have to come back in front of b, not at the end.
         o[0]->SetActive(false);
         o[0]->SetActive(true);
       }},
      {"DisableAComponent", [](Objects& o) { o[1]->GetComponent<Ticker>()->SetEnabled(false); }},
      {"NewChild",
       [](Objects& o) {
         // The new object is the last child of a1, so its ticker belongs between a11 and a2, in
         // the middle of the order.
         auto* t = o[1]->CreateChild("new")->AddComponent<Ticker>();
         t->tag = "new";
       }},
      {"DestroyNow", [](Objects& o) { DestroyNow(o[1]); }},
      {"KeptAcrossScenes",
       [](Objects& o) {
         // Noting c's ticker in keptRoots tells WalkOrder to expect c ahead of the other roots: c,
         // a, a1, a11, a2, b.
         KeepAcrossScenes(o[3]);
         keptRoots.push_back(o[3]->GetComponent<Ticker>());
       }},
      {"Clone", [](Objects& o) { Clone(*o[0], o[3]); }},
  };
}

// GoogleTest finds this overload by its signature and prints the case's name in messages, where it
// would otherwise show the raw bytes of the struct.
void PrintTo(const TreeChange& c, std::ostream* os) { *os << c.name; }

class FrameListsChange : public FrameListsTest, public ::testing::WithParamInterface<TreeChange> {};

TEST_P(FrameListsChange, UpdatesAndLateUpdatesFollowTheTreeOrder) {
  // The list is global and outlives a test. A case that stops at the ASSERT below never reaches
  // the clear at the end, so it is emptied here as well.
  keptRoots.clear();
  SceneObject* a = SceneObject::Create("a");
  SceneObject* a1 = a->CreateChild("a1");
  SceneObject* a11 = a1->CreateChild("a11");
  SceneObject* a2 = a->CreateChild("a2");
  SceneObject* b = SceneObject::Create("b");
  SceneObject* c = SceneObject::Create("c");
  // Tickers are added in this order, with c before a2 and b, yet the frames must call a2, b, c.
  // The order of adding therefore cannot stand in for the tree order.
  std::vector<SceneObject*> objs{a, a1, a11, c, a2, b};
  for (SceneObject* o : objs) AddTicker(o, o->name);
  Frame("u");  // the first frame starts them
  const std::vector<std::string> before{"a", "a1", "a11", "a2", "b", "c"};
  ASSERT_EQ(Frame("u"), before);

  GetParam().change(objs);
  // Taken after the change and before the next frame, so it describes the tree the lists have to
  // catch up with.
  std::vector<std::string> expected = WalkOrder();
  engine->Advance(1.f / 60);  // components that came with the change start
  EXPECT_EQ(Frame("u"), expected);
  EXPECT_EQ(Frame("l"), expected);
  keptRoots.clear();
}

// The name becomes part of the test's name, so each one must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Changes, FrameListsChange, ::testing::ValuesIn(TreeChanges()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameListsTest, AComponentSwitchedOffByAnEarlierUpdateIsSkippedAndOneSwitchedOnStartsNextFrame) {
  SceneObject* first = SceneObject::Create("first");
  SceneObject* second = SceneObject::Create("second");
  SceneObject* third = SceneObject::Create("third");
  Ticker* t1 = AddTicker(first, "first");
  Ticker* t2 = AddTicker(second, "second");
  AddTicker(third, "third");
  Frame("u");
  bool done = false;
  // The hook holds references to locals of this test, so it may only run while the test body does.
  // The done flag limits it to one frame; otherwise each later frame would add another "late".
  t1->onUpdate = [&] {
    if (done) return;
    done = true;
    t2->SetEnabled(false);
    AddTicker(third->CreateChild("late"), "late");
  };
  EXPECT_EQ(Frame("u"), (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(Frame("u"), (std::vector<std::string>{"first", "third", "late"}));
  // Switched on again, second returns to its place between first and third instead of joining at
  // the end.
  t2->SetEnabled(true);
  EXPECT_EQ(Frame("u"), (std::vector<std::string>{"first", "second", "third", "late"}));
}

// Tree order is a, a1, b, c with sorting orders 5, 1, 1, 5. The lower order draws first and equals
// keep their tree order, which gives a1, b, a, c.
TEST_F(FrameListsTest, DrawablesDrawBySortingOrderThenTreeOrder) {
  SceneObject* a = SceneObject::Create("a");
  SceneObject* b = SceneObject::Create("b");
  SceneObject* c = SceneObject::Create("c");
  Marker* ma = AddMarker(a, "a", 5);
  AddMarker(b, "b", 1);
  AddMarker(c, "c", 5);
  AddMarker(a->CreateChild("a1"), "a1", 1);
  EXPECT_EQ(Frame("d"), (std::vector<std::string>{"a1", "b", "a", "c"}));
  ma->sortingOrder = 0;  // an order may change any time
  EXPECT_EQ(Frame("d"), (std::vector<std::string>{"a", "a1", "b", "c"}));
  // Moves a and its child behind c, so the tree reads b, c, a, a1. a still draws first with order
  // 0, but at order 1 b now comes before a1.
  a->SetAsLastSibling();
  EXPECT_EQ(Frame("d"), (std::vector<std::string>{"a", "b", "a1", "c"}));
  // Two ways to drop out: b's whole object is switched off, while on a only the marker is, so its
  // child a1 goes on drawing.
  b->SetActive(false);
  ma->SetEnabled(false);
  EXPECT_EQ(Frame("d"), (std::vector<std::string>{"a1", "c"}));
  ma->drawnByInterface = true;  // an effect layer's: the world leaves it out
  ma->SetEnabled(true);
  b->SetActive(true);
  EXPECT_EQ(Frame("d"), (std::vector<std::string>{"b", "a1", "c"}));
  DestroyNow(c);
  EXPECT_EQ(Frame("d"), (std::vector<std::string>{"b", "a1"}));
}

// Sorting a handful of equal items may keep their order by luck. Here 26 drawables share order 1
// and 14 share order 2, so a sort that is not stable would be likely to show.
TEST_F(FrameListsTest, ManyDrawablesOfOneOrderKeepTheirTreeOrder) {
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    std::string tag = std::to_string(i);
    AddMarker(SceneObject::Create(tag), tag, i % 3 == 0 ? 2 : 1);
  }
  // Builds the answer in two passes: first 1, 2, 4, 5 and so on up to 38, then the multiples of
  // three from 0 to 39.
  for (int order : {1, 2})
    for (int i = 0; i < 40; ++i)
      if ((i % 3 == 0 ? 2 : 1) == order) expected.push_back(std::to_string(i));
  EXPECT_EQ(Frame("d"), expected);
}

// The flags are asked of the type, without an object. A type with none of these calls gives 0, and
// one with several gives them joined, as the emitter does.
TEST(FrameCalls, AreTheCallsTheTypeOverrides) {
  EXPECT_EQ(Component::FrameCallsOf<Ticker>(), Component::kUpdates | Component::kLateUpdates);
  EXPECT_EQ(Component::FrameCallsOf<Marker>(), Component::kDraws);
  EXPECT_EQ(Component::FrameCallsOf<ParticleEmitter>(), Component::kUpdates | Component::kDraws);
  EXPECT_EQ(Component::FrameCallsOf<Body>(), 0);
  EXPECT_EQ(Component::FrameCallsOf<CircleShape>(), 0);
}

}  // namespace
