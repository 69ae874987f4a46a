// The scene tree guards itself: calls made from inside the engine's own walks
// (activation, deactivation, destruction, Walk) wait or are refused, moves run
// the lifecycle they imply, and no object becomes its own ancestor.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "support/headless_engine.h"

using namespace wz;

namespace {

// Hooks reach the running test's trace through this global, because a component made or copied by
// the engine has no link to the fixture. It is set only between SetUp and TearDown; while it is
// null a hook still runs its callback but records nothing.
std::vector<std::string>* gTrace = nullptr;

// Records its lifecycle calls and runs what a test hangs on them.
class Hook : public ComponentBase<Hook> {
 public:
  Hook() = default;
  explicit Hook(std::string t) : tag(std::move(t)) {}
  std::string tag = "h";
  std::function<void()> onCreate, onEnable, onDisable, onDestroy;
  void OnCreate() override { Run("create", onCreate); }
  void OnEnable() override { Run("enable", onEnable); }
  void OnDisable() override { Run("disable", onDisable); }
  void OnDestroy() override { Run("destroy", onDestroy); }

 private:
  // Writes the entry before running the callback, so whatever the callback sets off is recorded
  // after it. An entry reads tag, colon, call: a hook tagged "a" that is switched off adds
  // "a:disable", the exact text Count looks for.
  void Run(const char* what, const std::function<void()>& f) {
    if (gTrace) gTrace->push_back(tag + ":" + what);
    if (f) {
      auto call = f;  // the callback may take this component away
      call();
    }
  }
};

// Everything is public because the cases in BusyCases() are plain lambdas that get the fixture by
// reference and call Count and engine() from outside the class.
class SceneGuardTest : public ::testing::Test {
 public:
  void SetUp() override {
    game_ = std::make_unique<test::HeadlessEngine>();
    gTrace = &trace_;
  }
  // The engine goes first, while the trace is still there and gTrace still points at it, so hooks
  // destroyed with the scene write to a living vector. Left to the destructor, game_ would outlive
  // trace_ and log_, since members are destroyed in reverse order of declaration.
  void TearDown() override {
    game_.reset();
    gTrace = nullptr;
  }

  static Hook* Hooked(SceneObject* o, const std::string& tag) { return o->AddComponent<Hook>(tag); }
  size_t Count(const std::string& entry) const {
    return size_t(std::count(trace_.begin(), trace_.end(), entry));
  }
  // Looks in the scene's own list of roots: a null parent() alone would not show that the scene
  // still holds the object.
  bool IsRoot(const SceneObject* o) const {
    Scene* s = SceneManager::ActiveScene();
    for (size_t i = 0; i < s->rootCount(); ++i)
      if (s->root(i) == o) return true;
    return false;
  }
  Engine& engine() { return *game_->engine; }

  std::unique_ptr<test::HeadlessEngine> game_;
  std::vector<std::string> trace_;
  log::Capture log_;
};

TEST_F(SceneGuardTest, AComponentAddedByOnDisableDuringDeactivationWaitsForTheNextActivation) {
  SceneObject* o = SceneObject::Create("o");
  Hook* first = Hooked(o, "a");
  for (const char* tag : {"b", "c", "d"}) Hooked(o, tag);  // the list is full: adding moves it
  Handle<Hook> added;
  first->onDisable = [&] { added = Hooked(o, "new"); };

  // Adding a fifth component in the middle of this walk must neither skip nor repeat one of the
  // four already there, hence exactly one disable for each tag.
  o->SetActive(false);
  for (const char* tag : {"a", "b", "c", "d"}) EXPECT_EQ(Count(std::string(tag) + ":disable"), 1u) << tag;
  ASSERT_TRUE(added);
  EXPECT_EQ(Count("new:create"), 0u);  // dormant on an object that is off

  // Cleared before the object comes back on: the callback would add one more hook at each later
  // disable, and it writes to the local handle `added`, which is gone once the test body ends.
  first->onDisable = nullptr;
  o->SetActive(true);
  EXPECT_EQ(Count("new:create"), 1u);
  EXPECT_EQ(Count("new:enable"), 1u);
  EXPECT_TRUE(added->isActiveAndEnabled());
}

TEST_F(SceneGuardTest, OnDestroyDestroyingASiblingNowDestroysEachOnce) {
  SceneObject* parent = SceneObject::Create("parent");
  std::vector<Handle<SceneObject>> kids;
  for (const char* tag : {"a", "b", "c"}) {
    SceneObject* k = parent->CreateChild(tag);
    Hooked(k, tag);
    kids.emplace_back(k);
  }
  SceneObject* b = kids[1].get();
  kids[0]->GetComponent<Hook>()->onDestroy = [&] { DestroyNow(b); };
  // The handle is read when the callback runs, not when it is set, because a may already be gone
  // by then. Between them the two callbacks cover a sibling asked for by the first child and one
  // asked for by the last.
  kids[2]->GetComponent<Hook>()->onDestroy = [&] { DestroyNow(kids[0].get()); };

  DestroyNow(parent);
  for (const char* tag : {"a", "b", "c"}) EXPECT_EQ(Count(std::string(tag) + ":destroy"), 1u) << tag;
  for (auto& k : kids) EXPECT_FALSE(k);
  // Destroying something that is already on its way out is put up with silently; it is not one of
  // the refused calls.
  EXPECT_FALSE(log_.Contains(log::Level::Error, "refused"));
}

TEST_F(SceneGuardTest, MovingUnderAnInactiveParentDisablesAndTakesTheBodyOutOfTheWorld) {
  SceneObject* off = SceneObject::Create("off");
  off->SetActive(false);
  SceneObject* on = SceneObject::Create("on");
  on->transform.localPosition = {3, 0, 0};
  SceneObject* ball = SceneObject::Create("ball");
  ball->transform.localPosition = {1, 2, 0};
  Hooked(ball, "ball");
  Body* body = ball->AddComponent<Body>();
  body->SetGravityScale(0);
  ball->AddComponent<CircleShape>();
  ASSERT_EQ(engine().physics().bodyCount(), 1u);

  ball->SetParent(off);
  EXPECT_FALSE(ball->activeInHierarchy());
  EXPECT_EQ(Count("ball:disable"), 1u);
  EXPECT_FALSE(body->inWorld());
  EXPECT_EQ(engine().physics().bodyCount(), 0u);

  // Worked through: the ball stands at (1, 2) and the new parent at (3, 0), so keeping the world
  // position makes the local one (-2, 2). A body started from the local position would fail the x
  // check below.
  ball->SetParent(on);  // the world position stays, and the body starts there
  // The first enable came when the hook was added to the active ball, the second comes from this
  // move.
  EXPECT_EQ(Count("ball:enable"), 2u);
  EXPECT_TRUE(body->inWorld());
  EXPECT_EQ(engine().physics().bodyCount(), 1u);
  EXPECT_NEAR(body->position().x, 1, 1e-5f);
  EXPECT_NEAR(body->position().y, 2, 1e-5f);

  ball->SetParent(on);  // no change: no callbacks
  ball->SetParent(nullptr);
  EXPECT_EQ(Count("ball:disable"), 1u);
  EXPECT_EQ(Count("ball:enable"), 2u);
}

TEST_F(SceneGuardTest, AnObjectCannotBecomeItsOwnAncestor) {
  SceneObject* a = SceneObject::Create("a");
  SceneObject* b = a->CreateChild("b");
  SceneObject* c = b->CreateChild("c");
  // Tries a child, a grandchild and the object itself, so the check has to climb the whole chain
  // of parents. The log is cleared each round so that a line from the round before cannot satisfy
  // this one.
  for (SceneObject* under : {b, c, a}) {
    log_.Clear();
    a->SetParent(under);
    EXPECT_TRUE(log_.Contains(log::Level::Error, "SetParent of \"a\" under \"" + under->name +
                                                     "\" refused: \"a\" would become its own ancestor"));
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_TRUE(IsRoot(a));
    EXPECT_EQ(c->parent(), b);
    EXPECT_EQ(b->parent(), a);
  }
  c->SetParent(a);  // downwards is fine
  EXPECT_EQ(c->parent(), a);
}

// A root "r" with children "a" and "b", and a root "q", each with a hook.
struct Scene3 {
  // Raw pointers, good only while their objects live. A case that destroys one of them checks it
  // afterwards through a Handle taken beforehand, or through the trace, and not through this
  // struct.
  SceneObject* r;
  SceneObject* a;
  SceneObject* b;
  SceneObject* q;
  Hook* ha;
  Hook* hb;
};

// One call made from inside one of the engine's walks: `run` hangs it on a
// callback (mostly a's hook), starts the walk and checks what follows.
struct BusyCase {
  // Becomes the last part of the gtest name, so it has to be unique in the list and made of
  // letters and digits.
  std::string name;
  std::function<void(SceneGuardTest&, Scene3&)> run;
  std::string refusal;  // the error line, or empty when nothing is refused
};

// The parameter is an index into BusyCases(), which is built anew at each lookup, so the list must
// come out the same length and in the same order every time.
class BusyTest : public SceneGuardTest, public ::testing::WithParamInterface<int> {};

std::vector<BusyCase> BusyCases() {
  // Captured by value in the cases, since they run after this function has returned.
  auto deactivate = [](Scene3& s) { s.r->SetActive(false); };
  return {
      {"DeactivatingDestroyNowWaitsForTheWalk",
       [=](SceneGuardTest&, Scene3& s) {
         Handle<SceneObject> b(s.b);
         // Two stages are told apart here: inside the walk the handle still holds and
         // isDestroyed() is already true; once the walk is over the handle is empty.
         s.ha->onDisable = [&s, b] {
           DestroyNow(s.b);
           EXPECT_TRUE(b);  // still there while the walk runs
           EXPECT_TRUE(b->isDestroyed());
         };
         deactivate(s);
         EXPECT_FALSE(b);
         EXPECT_EQ(s.r->childCount(), 1u);
       },
       ""},
      {"DeactivatingRemoveComponentWaitsForTheWalk",
       [=](SceneGuardTest& t, Scene3& s) {
         Handle<Hook> hb(s.hb);
         s.ha->onDisable = [&s, hb] {
           s.b->RemoveComponent(s.hb);
           EXPECT_TRUE(hb);
         };
         deactivate(s);
         EXPECT_FALSE(hb);
         EXPECT_EQ(t.Count("b:disable"), 1u);
         EXPECT_EQ(t.Count("b:destroy"), 1u);
       },
       ""},
      {"DeactivatingSetParentIsRefused",
       [=](SceneGuardTest&, Scene3& s) {
         s.ha->onDisable = [&s] { s.a->SetParent(s.q); };
         deactivate(s);
         EXPECT_EQ(s.a->parent(), s.r);
       },
       "SetParent of \"a\" under \"q\" refused: \"r\" is being deactivated"},
      {"DeactivatingMovingAnotherObjectUnderItIsRefused",
       [=](SceneGuardTest&, Scene3& s) {
         // q stands outside the tree being switched off; it is the new parent b that lies inside
         // it. The refusal names r, where the walk began, and not b.
         s.ha->onDisable = [&s] { s.q->SetParent(s.b); };
         deactivate(s);
         EXPECT_EQ(s.q->parent(), nullptr);
       },
       "SetParent of \"q\" under \"b\" refused: \"r\" is being deactivated"},
      {"DeactivatingSwitchingBackOnIsRefused",
       [=](SceneGuardTest& t, Scene3& s) {
         s.ha->onDisable = [&s] { s.r->SetActive(true); };
         deactivate(s);
         EXPECT_FALSE(s.r->activeSelf());
         EXPECT_EQ(t.Count("a:enable"), 1u);
         EXPECT_EQ(t.Count("b:disable"), 1u);
       },
       "SetActive(true) of \"r\" refused: \"r\" is being deactivated"},
      {"DeactivatingSwitchingAChildOffStillDisablesItOnce",
       [=](SceneGuardTest& t, Scene3& s) {
         s.ha->onDisable = [&s] { s.b->SetActive(false); };
         deactivate(s);
         EXPECT_FALSE(s.b->activeSelf());
         EXPECT_EQ(t.Count("b:disable"), 1u);
         // The callback holds s by reference and r is about to come back on, so a later disable of
         // a must not find it still hanging there.
         s.ha->onDisable = nullptr;
         s.r->SetActive(true);
         EXPECT_EQ(t.Count("b:enable"), 1u);  // b stays off
       },
       ""},
      {"DestroyingAddComponentIsRefused",
       [=](SceneGuardTest&, Scene3& s) {
         s.ha->onDestroy = [&s] { EXPECT_EQ(s.a->AddComponent<Hook>(), nullptr); };
         DestroyNow(s.r);
       },
       "AddComponent on \"a\" refused: \"a\" is being destroyed"},
      {"DestroyingCreateChildIsRefused",
       [=](SceneGuardTest&, Scene3& s) {
         s.ha->onDestroy = [&s] { EXPECT_EQ(s.b->CreateChild("late"), nullptr); };
         DestroyNow(s.r);
       },
       "CreateChild \"late\" under \"b\" refused: \"b\" is being destroyed"},
      {"DestroyingCloneUnderItIsRefused",
       [=](SceneGuardTest& t, Scene3& s) {
         s.ha->onDestroy = [&s] { EXPECT_EQ(Clone(*s.q, s.a), nullptr); };
         DestroyNow(s.r);
         // The one create is q's own, from the setup. The expected line speaks of CreateChild
         // because the clone is refused at the point where its object would be made under a.
         EXPECT_EQ(t.Count("q:create"), 1u);  // no copy of q came to life
       },
       "CreateChild \"q\" under \"a\" refused: \"a\" is being destroyed"},
      {"DestroyingCloningItIsRefused",
       [=](SceneGuardTest&, Scene3& s) {
         s.ha->onDestroy = [&s] { EXPECT_EQ(Clone(*s.b, nullptr), nullptr); };
         DestroyNow(s.r);
       },
       "Clone of \"b\" refused: \"b\" is being destroyed"},
      {"DestroyingKeepAcrossScenesIsRefused",
       [=](SceneGuardTest& t, Scene3& s) {
         Handle<SceneObject> r(s.r);
         s.ha->onDestroy = [&s] { KeepAcrossScenes(s.r); };
         SceneManager::LoadScene("Test");
         t.engine().Advance(1.f / 60);
         EXPECT_FALSE(r);
       },
       "KeepAcrossScenes of \"r\" refused: \"r\" is being destroyed"},
      {"DestroyingSwitchingOnIsRefused",
       [=](SceneGuardTest& t, Scene3& s) {
         // Off beforehand, so that switching it on would be a real change; the single b:enable
         // counted below is the one from the setup.
         s.b->SetActive(false);
         s.ha->onDestroy = [&s] { s.b->SetActive(true); };
         DestroyNow(s.r);
         EXPECT_EQ(t.Count("b:enable"), 1u);
       },
       "SetActive(true) of \"b\" refused: \"b\" is being destroyed"},
      {"DestroyingEnablingAComponentIsRefused",
       [=](SceneGuardTest& t, Scene3& s) {
         s.hb->SetEnabled(false);
         s.ha->onDestroy = [&s] { s.hb->SetEnabled(true); };
         DestroyNow(s.r);
         EXPECT_EQ(t.Count("b:enable"), 1u);
       },
       "SetEnabled(true) of a component of \"b\" refused: \"b\" is being destroyed"},
      {"DestroyingTheParentFromAChildsOnDestroyWaitsForTheChild",
       [=](SceneGuardTest& t, Scene3& s) {
         Handle<SceneObject> r(s.r);
         s.ha->onDestroy = [&s, r] {
           DestroyNow(s.r);
           EXPECT_TRUE(r);
         };
         DestroyNow(s.a);
         EXPECT_FALSE(r);
         // Destroying r afterwards must take b along and must not run a's OnDestroy a second time.
         EXPECT_EQ(t.Count("a:destroy"), 1u);
         EXPECT_EQ(t.Count("b:destroy"), 1u);
       },
       ""},
      {"ActivatingMovingUnderItIsRefused",
       [=](SceneGuardTest&, Scene3& s) {
         s.r->SetActive(false);
         s.ha->onEnable = [&s] { s.q->SetParent(s.a); };
         s.r->SetActive(true);
         EXPECT_EQ(s.q->parent(), nullptr);
       },
       "SetParent of \"q\" under \"a\" refused: \"r\" is being activated"},
      {"ActivatingDestroyingItselfWaitsForTheActivation",
       [=](SceneGuardTest& t, Scene3& s) {
         s.r->SetActive(false);
         Handle<SceneObject> a(s.a);
         s.ha->onEnable = [&s, a] {
           DestroyNow(s.a);
           EXPECT_TRUE(a);
         };
         s.r->SetActive(true);
         EXPECT_FALSE(a);
         EXPECT_EQ(t.Count("b:enable"), 2u);  // the rest of the walk ran
         EXPECT_EQ(t.Count("a:destroy"), 1u);
       },
       ""},
      {"ActivatingSwitchingItselfOffWorks",
       [=](SceneGuardTest& t, Scene3& s) {
         s.r->SetActive(false);
         s.ha->onEnable = [&s] { s.a->SetActive(false); };
         s.r->SetActive(true);
         EXPECT_FALSE(s.a->activeInHierarchy());
         // One disable when r went off, and one when a switched itself off from its own OnEnable.
         EXPECT_EQ(t.Count("a:disable"), 2u);
         EXPECT_TRUE(s.hb->isActiveAndEnabled());
       },
       ""},
      {"WalkingDestroyNowWaitsForTheWalk",
       [=](SceneGuardTest&, Scene3& s) {
         Handle<SceneObject> b(s.b);
         int visited = 0;
         s.r->Walk(true, [&](const SceneObject& o) {
           ++visited;
           if (&o == s.a) DestroyNow(s.b);
           return true;
         });
         // The three are r itself, a and b.
         EXPECT_EQ(visited, 3);  // b was still there to be visited
         EXPECT_FALSE(b);
       },
       ""},
      {"WalkingSetParentIsRefused",
       [=](SceneGuardTest&, Scene3& s) {
         s.r->Walk(true, [&](const SceneObject& o) {
           if (&o == s.a) s.b->SetParent(s.q);
           return true;
         });
         EXPECT_EQ(s.b->parent(), s.r);
       },
       "SetParent of \"b\" under \"q\" refused: \"r\" is having its children walked"},
      {"UnloadingANewRootIsRefused",
       [=](SceneGuardTest& t, Scene3& s) {
         // A root has no parent whose state could stand in the way, so here it is the unloading of
         // the scene that refuses it.
         s.ha->onDestroy = [] { EXPECT_EQ(SceneObject::Create("late"), nullptr); };
         SceneManager::LoadScene("Test");
         t.engine().Advance(1.f / 60);
       },
       "Create of \"late\" refused: the scene \"Test\" is being unloaded"},
  };
}

TEST_P(BusyTest, CallsFromInsideAWalk) {
  BusyCase c = BusyCases()[size_t(GetParam())];
  // Each hook starts with one create and one enable. The cases count from there: an enable count
  // of 1 means nothing was switched on again, 2 means it came back once.
  Scene3 s;
  s.r = SceneObject::Create("r");
  s.a = s.r->CreateChild("a");
  s.b = s.r->CreateChild("b");
  s.q = SceneObject::Create("q");
  s.ha = Hooked(s.a, "a");
  s.hb = Hooked(s.b, "b");
  Hooked(s.q, "q");
  c.run(*this, s);
  if (c.refusal.empty()) {
    EXPECT_FALSE(log_.Contains(log::Level::Error, "refused"));
  } else {
    // Count takes no level, so it shows that the line was logged once, and the check after it
    // shows that it was logged as an error.
    EXPECT_EQ(log_.Count(c.refusal), 1u) << c.refusal;
    EXPECT_TRUE(log_.Contains(log::Level::Error, c.refusal));
  }
}

// BusyCases() is called here to size the range before any fixture exists, so building the list
// must not touch the engine; only the `run` functions may. Range leaves out its upper end, which
// makes the last index size - 1.
INSTANTIATE_TEST_SUITE_P(Calls, BusyTest, ::testing::Range(0, int(BusyCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return BusyCases()[size_t(info.param)].name;
                         });

TEST_F(SceneGuardTest, ACopyTakesEverySettingAndNoneOfTheOriginalsLiveParts) {
  auto tmpl = SceneObject::CreateTemplate("t");
  Body* body = tmpl->AddComponent<Body>();
  body->SetType(BodyType::Kinematic);
  body->SetSimulated(false);
  body->SetMass(2.5f);
  body->SetGravityScale(0.25f);
  body->SetLinearDamping(3);
  body->SetAngularDamping(4);
  body->SetFixedRotation(true);
  body->SetContinuous(true);
  body->SetInterpolate(true);
  auto* circle = tmpl->AddComponent<CircleShape>();
  circle->SetRadius(0.75f);
  circle->SetSensor(true);
  circle->SetOffset({0.5f, -0.5f});
  circle->SetFriction(0.9f);
  circle->SetBounciness(0.3f);
  auto* spring = tmpl->AddComponent<SpringJoint>();
  spring->SetFrequency(4);
  spring->SetDampingRatio(0.6f);
  spring->SetCollideConnected(true);
  spring->minLengthFraction = 0.25f;
  auto* sound = tmpl->AddComponent<AudioSource>();
  sound->SetVolume(0.4f);
  sound->loop = true;
  Hook* off = Hooked(tmpl.get(), "off");
  off->SetEnabled(false);

  SceneObject* copy = Clone(*tmpl, nullptr);
  Body* b = copy->GetComponent<Body>();
  EXPECT_EQ(b->type(), BodyType::Kinematic);
  EXPECT_FALSE(b->simulated());
  // Compared exactly: the mass has to be the one that was set, not one worked out again from the
  // circle on the same object.
  EXPECT_EQ(b->mass(), 2.5f);
  EXPECT_EQ(b->gravityScale(), 0.25f);
  EXPECT_EQ(b->linearDamping(), 3.f);
  EXPECT_EQ(b->angularDamping(), 4.f);
  EXPECT_TRUE(b->fixedRotation());
  EXPECT_TRUE(b->continuous());
  EXPECT_TRUE(b->interpolate());
  // Being simulated and being in the world are separate: the copy has simulation off and is in the
  // world all the same, while the template's body stays out of it.
  EXPECT_TRUE(b->inWorld());  // a Box2D body of its own
  EXPECT_FALSE(body->inWorld());
  auto* c = copy->GetComponent<CircleShape>();
  EXPECT_EQ(c->radius(), 0.75f);
  EXPECT_TRUE(c->isSensor());
  EXPECT_EQ(c->offset(), (Vec2{0.5f, -0.5f}));
  EXPECT_EQ(c->friction(), 0.9f);
  EXPECT_EQ(c->bounciness(), 0.3f);
  auto* s = copy->GetComponent<SpringJoint>();
  EXPECT_EQ(s->frequency(), 4.f);
  EXPECT_EQ(s->dampingRatio(), 0.6f);
  EXPECT_TRUE(s->collideConnected());
  EXPECT_EQ(s->minLengthFraction, 0.25f);
  auto* a = copy->GetComponent<AudioSource>();
  EXPECT_EQ(a->volume(), 0.4f);
  EXPECT_TRUE(a->loop);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_FALSE(copy->GetComponent<Hook>()->enabled());
  // The one create belongs to the copy, which shows that the tag was copied and that the
  // template's hook stayed dormant. A disabled component is still created, but not enabled.
  EXPECT_EQ(Count("off:create"), 1u);
  EXPECT_EQ(Count("off:enable"), 0u);
}

}  // namespace
