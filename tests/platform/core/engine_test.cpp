// The scene model, time and the tweening scheduler, through a real headless engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

// Points at the running test's trace and is null between tests, when Log drops what it is given.
std::vector<std::string>* gTrace = nullptr;

// Records its lifecycle calls into the trace.
class Probe : public ComponentBase<Probe> {
 public:
  std::string tag = "p";
  Handle<SceneObject> buddy;  // a reference that cloning must remap
  void OnCreate() override { Log("create"); }
  void OnEnable() override { Log("enable"); }
  void OnStart() override { Log("start"); }
  // Updates are counted, not logged, so the exact trace comparisons do not depend on how many
  // frames have run.
  void OnUpdate() override { ++updates; }
  void OnDisable() override { Log("disable"); }
  void OnDestroy() override { Log("destroy"); }
  // Trades the handle for its counterpart in the copied tree; without this the copy's buddy would
  // not lead to the copy's own child.
  void RemapReferences(const CloneMap& m) override { buddy = m.Map(buddy); }
  int updates = 0;

 private:
  void Log(const char* what) {
    if (gTrace) gTrace->push_back(tag + ":" + what);
  }
};

// Runs each test on a fresh engine without window, picture or sound, with its data in a temporary
// folder. Scenes A and B are registered up front, and a test fills in buildA or buildB before the
// scene is loaded.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gTrace = &trace;
    EngineConfig c;
    c.headless = true;
    c.render = false;
    c.audio = false;
    c.dataDir = dir.path();
    engine = std::make_unique<Engine>(c, MakeHost(c));
    // The builder is looked up when the scene loads, not here, so a test can set it after SetUp.
    // The check is needed because calling an empty std::function throws.
    SceneManager::Register("A", 0, [this](Scene&) { if (buildA) buildA(); });
    SceneManager::Register("B", 1, [this](Scene&) { if (buildB) buildB(); });
  }
  void TearDown() override {
    // The engine goes first, while gTrace still points at a live trace for probes destroyed with
    // it. Left to the destructor, it would also outlive buildA and buildB, which are declared
    // after it.
    engine.reset();
    gTrace = nullptr;
  }
  test::TempDir dir;
  std::vector<std::string> trace;
  std::unique_ptr<Engine> engine;
  std::function<void()> buildA, buildB;
};

TEST_F(EngineTest, LifecycleOrderAndStartBeforeFirstUpdate) {
  Probe* p = nullptr;
  buildA = [&] { p = SceneObject::Create("obj")->AddComponent<Probe>(); };
  engine->StartScene("A");
  // Loading the scene creates and enables the probe, but OnStart waits for the first frame.
  EXPECT_EQ(trace, (std::vector<std::string>{"p:create", "p:enable"}));
  engine->Advance(1.f / 60);
  EXPECT_EQ(trace.back(), "p:start");
  EXPECT_EQ(p->updates, 1);
  p->object()->SetActive(false);
  engine->Advance(1.f / 60);
  EXPECT_EQ(p->updates, 1);  // inactive objects are not updated
  p->object()->SetActive(true);
  // Switching the object back on enables the probe again without a second start.
  EXPECT_EQ(trace, (std::vector<std::string>{"p:create", "p:enable", "p:start", "p:disable", "p:enable"}));
}

TEST_F(EngineTest, CloneCopiesTheTreeAndRemapsReferencesInsideIt) {
  engine->StartScene("A");
  auto tmpl = SceneObject::CreateTemplate("T");
  SceneObject* child = tmpl->CreateChild("child");
  child->transform.localPosition = {1, 2, 0};
  auto* probe = tmpl->AddComponent<Probe>();
  probe->tag = "copy";
  probe->buddy = child;
  EXPECT_TRUE(trace.empty());  // templates never run
  SceneObject* copy = Clone(*tmpl, nullptr);
  auto* cp = copy->GetComponent<Probe>();
  ASSERT_NE(cp, nullptr);
  EXPECT_NE(cp, probe);
  EXPECT_EQ(cp->buddy.get(), copy->child(0));  // points into the copy, not the template
  EXPECT_EQ(copy->child(0)->transform.localPosition, (Vec3{1, 2, 0}));
  // The "copy" tag in the very first entry shows that the fields were already copied when OnCreate
  // ran.
  EXPECT_EQ(trace, (std::vector<std::string>{"copy:create", "copy:enable"}));
}

TEST_F(EngineTest, ThreeKindsOfDestruction) {
  engine->StartScene("A");
  // Handles turn false once their object is gone, so they can be asked after the destruction, when
  // a raw pointer would dangle.
  Handle<SceneObject> endOfFrame(SceneObject::Create("a")), later(SceneObject::Create("b")),
      now(SceneObject::Create("c"));
  Destroy(endOfFrame.get());
  Destroy(later.get(), 0.5f);
  EXPECT_TRUE(endOfFrame);  // still there until the frame ends
  DestroyNow(now.get());
  EXPECT_FALSE(now);
  engine->Advance(1.f / 60);
  EXPECT_FALSE(endOfFrame);
  EXPECT_TRUE(later);
  // About 1/60 s of the 0.5 s delay has passed by now. The second at scale 0 adds nothing, and the
  // last 0.5 s brings game time to about 0.517 s, past the delay.
  Time::SetTimeScale(0);  // a delayed destruction waits on game time
  engine->Advance(1.f);
  EXPECT_TRUE(later);
  Time::SetTimeScale(1);
  engine->Advance(0.5f);
  EXPECT_FALSE(later);
}

TEST_F(EngineTest, LookupsAmongDescendantsAndAncestors) {
  engine->StartScene("A");
  SceneObject* root = SceneObject::Create("root");
  SceneObject* mid = root->CreateChild("mid");
  SceneObject* leaf = mid->CreateChild("leaf");
  auto* deep = leaf->AddComponent<Probe>();
  auto* top = root->AddComponent<Probe>();
  // Both searches begin at the object itself: leaf finds its own probe, while mid has none and
  // goes up to the root's.
  EXPECT_EQ(leaf->GetComponentInParent<Probe>(), deep);
  EXPECT_EQ(mid->GetComponentInParent<Probe>(), top);
  EXPECT_EQ(root->GetComponentInChildren<Probe>(), top);
  EXPECT_EQ(mid->GetComponentInChildren<Probe>(), deep);
  mid->SetActive(false);
  // Switching mid off also hides the probe on leaf below it, so only the root's is left unless
  // inactive objects are asked for.
  EXPECT_EQ(root->GetComponentsInChildren<Probe>(false).size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 2u);
}

class Shape : public ComponentBase<Shape> {};
// Not a component itself, so looking it up must cross from the component to another base of the
// same object.
class Named {
 public:
  virtual ~Named() = default;
  virtual std::string Name() const = 0;
};
class Star : public ComponentBase<Star>, public Named {
 public:
  std::string Name() const override { return "star"; }
  // Copies the whole Star, its Named part included, so a clone is still found through the
  // interface.
  std::unique_ptr<Component> CloneComponent() const override { return std::make_unique<Star>(*this); }
};
// Forgets to copy itself as itself: its copies are plain probes.
class Forgetful : public Probe {};

TEST_F(EngineTest, LookupsFindBasesInterfacesAndNeverAClassACopyIsNot) {
  engine->StartScene("A");
  SceneObject* o = SceneObject::Create("o");
  o->AddComponent<Shape>();
  auto* star = o->AddComponent<Star>();
  auto* forgetful = o->AddComponent<Forgetful>();
  for (int round = 0; round < 2; ++round) {  // the second round answers from what the first learnt
    EXPECT_EQ(o->GetComponent<Star>(), star);
    // The cast gives the address of the Named part inside the star, which is the pointer the
    // lookup must return.
    EXPECT_EQ(o->GetComponent<Named>(), static_cast<Named*>(star));
    EXPECT_EQ(o->GetComponent<Named>()->Name(), "star");
    EXPECT_EQ(o->GetComponent<Probe>(), forgetful);  // a derived class is found as its base
    EXPECT_EQ(o->GetComponent<Forgetful>(), forgetful);
    EXPECT_EQ(o->GetComponents<Component>().size(), 3u);
    EXPECT_EQ(o->GetComponent<Body>(), nullptr);
  }
  SceneObject* copy = Clone(*o, nullptr);
  ASSERT_NE(copy->GetComponent<Probe>(), nullptr);
  // The copy was made as a Probe. Had the lookup reused what it learnt from the original, it would
  // hand out a Forgetful pointer to an object that is not one.
  EXPECT_EQ(copy->GetComponent<Forgetful>(), nullptr);
  EXPECT_NE(copy->GetComponent<Star>(), nullptr);
  EXPECT_NE(copy->GetComponent<Named>(), nullptr);
}

TEST_F(EngineTest, SceneLoadHappensAtTheEndOfTheFrameAndKeepsSurvivors) {
  Handle<SceneObject> kept, dropped;
  buildA = [&] {
    kept = SceneObject::Create("kept");
    dropped = SceneObject::Create("dropped");
    KeepAcrossScenes(kept.get());
  };
  bool builtB = false;
  buildB = [&] { builtB = true; };
  engine->StartScene("A");
  // This only asks for the change: A stays active until Advance ends the frame, and then B is
  // built and A's objects go, except those kept.
  SceneManager::LoadScene("B");
  EXPECT_EQ(SceneManager::ActiveScene()->name(), "A");  // not yet
  engine->Advance(1.f / 60);
  EXPECT_TRUE(builtB);
  EXPECT_EQ(SceneManager::ActiveScene()->name(), "B");
  EXPECT_EQ(SceneManager::ActiveScene()->buildIndex(), 1);
  EXPECT_TRUE(kept);
  EXPECT_FALSE(dropped);
}

TEST_F(EngineTest, GameTimeCallsWaitWhileRealTimeCallsRunAtTimeScaleZero) {
  engine->StartScene("A");
  int game = 0, real = 0;
  DelayedCall(0.5f, [&] { ++game; });
  // The last argument puts the call on real time; without it the delay counts game time.
  DelayedCall(0.5f, [&] { ++real; }, true);
  auto tween = TweenFloat([] { return 0.f; }, [&](float) {}, 1, 0.5f);
  Time::SetTimeScale(0);
  // Two real seconds are four times the delay, so a count of one also shows that the call does not
  // repeat.
  engine->Advance(2.f);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 1);
  EXPECT_TRUE(tween->IsActive());
  Time::SetTimeScale(1);
  engine->Advance(0.5f);
  EXPECT_EQ(game, 1);
  EXPECT_FALSE(tween->IsActive());
}

TEST_F(EngineTest, ADelayedCallFiresOnTheFirstFrameAtOrAfterItsTime) {
  engine->StartScene("A");
  for (float delay : {0.21f, 0.3f, 0.31f}) {
    // Stays negative if the call never fires, which fails the first check. The lambda refers to
    // these loop locals, so the Advance below must be longer than the delay.
    float firedAt = -1;
    float start = Time::time();
    DelayedCall(delay, [&] { firedAt = Time::time() - start; });
    engine->Advance(1.f);
    EXPECT_GE(firedAt, delay - 1e-4f) << delay;
    // The call may be late by one frame at most: 0.21 s is 12.6 frames of 1/60 s, so it must fire
    // before about 0.2267 s. The 1e-4 allows for float rounding.
    EXPECT_LT(firedAt, delay + 1.f / 60 + 1e-4f) << delay;
  }
}

TEST_F(EngineTest, SequencesChainJoinWaitLoopAndKill) {
  engine->StartScene("A");
  SceneObject* obj = SceneObject::Create("o");
  std::vector<std::string> steps;
  SequencePtr seq = NewSequence();
  seq->Append(DoLocalMoveY(obj, 3, 0.5f));
  // Join starts the scaling together with the move appended before it, so both fill 0 to 0.5 s.
  // The interval then runs to 0.75 s, where the callback is due.
  seq->Join(DoScale(obj, 2.f, 0.5f));
  seq->AppendInterval(0.25f);
  seq->AppendCallback([&] { steps.push_back("cb"); });
  engine->Advance(0.5f);
  EXPECT_NEAR(obj->transform.localPosition.y, 3, 1e-4);
  EXPECT_NEAR(obj->transform.localScale.x, 2, 1e-4);
  EXPECT_TRUE(steps.empty());
  engine->Advance(0.25f);
  EXPECT_EQ(steps, (std::vector<std::string>{"cb"}));

  int loops = 0;
  SequencePtr looping = NewSequence();
  looping->AppendInterval(0.1f);
  looping->AppendCallback([&] { ++loops; });
  looping->SetLoops(-1);
  engine->Advance(1.0f);
  // A pass lasts 0.1 s, so one second holds about ten; asking for nine leaves room for time lost
  // to frame steps.
  EXPECT_GE(loops, 9);
  looping->Kill();
  int after = loops;
  engine->Advance(1.0f);
  EXPECT_EQ(loops, after);

  bool completed = false;
  // No time is advanced after this, so only the Kill can set completed.
  TweenPtr call = DelayedCall(5, [&] { completed = true; });
  call->Kill(true);  // kill with completion runs it now
  EXPECT_TRUE(completed);
}

TEST_F(EngineTest, ATweenWhoseObjectIsDestroyedDiesQuietly) {
  engine->StartScene("A");
  SceneObject* obj = SceneObject::Create("o");
  bool done = false;
  DoScale(obj, 3.f, 1.f)->OnComplete([&] { done = true; });
  DestroyNow(obj);
  // Twice the tween's length, so a completion would have shown by now. The count below also proves
  // that the tween was dropped, not merely silenced.
  engine->Advance(2.f);
  EXPECT_FALSE(done);
  EXPECT_EQ(engine->tweens().activeCount(), 0u);
}

TEST_F(EngineTest, PunchReturnsToTheStartScale) {
  engine->StartScene("A");
  SceneObject* obj = SceneObject::Create("o");
  DoPunchScale(obj, {0.7f, 0.7f, 0}, 0.3f, 10, 1);
  engine->Advance(0.1f);
  EXPECT_NE(obj->transform.localScale.x, 1.f);
  // 0.4 s in all, past the punch's 0.3 s, so no trace of the swing may remain.
  engine->Advance(0.3f);
  EXPECT_NEAR(obj->transform.localScale.x, 1.f, 1e-4);
}

}  // namespace
