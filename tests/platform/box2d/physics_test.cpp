// Bodies, shapes, joints, layers and contact events through a real headless
// engine on the virtual clock.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/headless_engine.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

using namespace wz;

namespace {

// Records what the physics layer tells the object it sits on.
class Recorder : public ComponentBase<Recorder> {
 public:
  // Contacts are copied in the order they arrive, so a test can count them and read them after the
  // step. The collider and body pointers inside them are only good while those components live.
  std::vector<Contact> begins, ends;
  std::vector<Collider*> enters, leaves;
  std::function<void(const Contact&)> onBegin;
  void OnContactBegin(const Contact& c) override {
    begins.push_back(c);
    // The callback runs after the contact is stored, so the entry counts even when the callback
    // destroys one of the objects involved.
    if (onBegin) onBegin(c);
  }
  void OnContactEnd(const Contact& c) override { ends.push_back(c); }
  void OnSensorEnter(Collider* other) override { enters.push_back(other); }
  void OnSensorLeave(Collider* other) override { leaves.push_back(other); }
};

// One frame at 60 frames a second. Several tests multiply a velocity by it to get the distance of
// one physics step, so it has to stay equal to the engine's step.
constexpr float kFrame = 1.f / 60;

class PhysicsTest : public ::testing::Test {
 protected:
  // Each test gets its own engine, which is why the tests can compare body and joint counts with
  // absolute numbers.
  void SetUp() override { game_ = std::make_unique<test::HeadlessEngine>(); }
  void TearDown() override { game_.reset(); }

  // The position is set in world space even when a parent is given; tests that want a local offset
  // overwrite localPosition afterwards. The body keeps its default type, which falls under
  // gravity.
  static SceneObject* Ball(Vec2 at, float radius = 0.5f, SceneObject* parent = nullptr) {
    SceneObject* o = SceneObject::Create("ball", parent);
    o->transform.SetPosition({at.x, at.y, 0});
    o->AddComponent<Body>();
    o->AddComponent<CircleShape>()->SetRadius(radius);
    return o;
  }
  // The box has no parent, so its local position is its world position. The size is the full
  // extent: {10, 1} at the origin has its top at y = 0.5.
  static SceneObject* Box(Vec2 at, Vec2 size, BodyType type = BodyType::Static) {
    SceneObject* o = SceneObject::Create("box");
    o->transform.localPosition = {at.x, at.y, 0};
    o->AddComponent<Body>()->SetType(type);
    o->AddComponent<BoxShape>()->SetSize(size);
    return o;
  }
  static Vec2 Pos(SceneObject* o) { return o->transform.position().xy(); }
  void Advance(float s) { game_->engine->Advance(s); }

  std::unique_ptr<test::HeadlessEngine> game_;
};

TEST_F(PhysicsTest, BodyFallsUnderGravityAndLandsOnAStaticBox) {
  SceneObject* ball = Ball({0, 5});
  Box({0, 0}, {10, 1});
  // Half a second of fall covers about 1.23, so the ball is near 3.77 and has not met the box yet.
  // The tolerance of 0.1 allows for a fall made of discrete steps, which ends slightly off the
  // exact curve.
  Advance(0.5f);
  // Free fall: y = 5 - g t^2 / 2, written into the object after each step.
  EXPECT_NEAR(Pos(ball).y, 5 - 0.5f * 9.81f * 0.25f, 0.1f);
  EXPECT_NEAR(Pos(ball).x, 0, 1e-4);
  // Falling the 4 units down to contact takes about 0.9 s, so most of this time is left for
  // settling. The centre then rests at 0.5 for the box top plus 0.5 for the radius.
  Advance(2.5f);
  EXPECT_NEAR(Pos(ball).y, 1.0f, 0.03f);  // resting on the box top at 0.5
  EXPECT_NEAR(ball->GetComponent<Body>()->velocity().y, 0, 0.05f);
}

TEST_F(PhysicsTest, ChildBodyMovesInWorldSpaceIndependentOfItsParent) {
  SceneObject* parent = SceneObject::Create("parent");
  parent->transform.localPosition = {10, 0, 0};
  parent->transform.localRotation = 90;
  parent->transform.localScale = {2, 2, 1};
  SceneObject* child = parent->CreateChild("child");
  // The parent scales (1, 0) to (2, 0), turns it by 90 degrees to (0, 2) and adds its own (10, 0).
  // A fall along world y is therefore a move along the parent's local x axis, so mixing up the two
  // spaces would show.
  child->transform.localPosition = {1, 0, 0};  // world (10, 2)
  child->AddComponent<Body>();
  child->AddComponent<CircleShape>();
  ASSERT_NEAR(Pos(child).y, 2, 1e-4);
  Advance(0.5f);
  EXPECT_NEAR(Pos(child).x, 10, 1e-3);
  EXPECT_NEAR(Pos(child).y, 2 - 0.5f * 9.81f * 0.25f, 0.1f);
  EXPECT_EQ(parent->transform.localPosition, (Vec3{10, 0, 0}));
  EXPECT_NEAR(child->GetComponent<Body>()->position().y, Pos(child).y, 1e-4);
}

TEST_F(PhysicsTest, NonSimulatedBodyFollowsItsParentAndStartsFromItsPoseWhenSimulated) {
  SceneObject* parent = SceneObject::Create("parent");
  SceneObject* child = Ball({0, 0}, 0.5f, parent);
  // This replaces the world position that Ball set. With the parent at the origin, local and world
  // agree until the parent moves.
  child->transform.localPosition = {1, 3, 0};
  Body* body = child->GetComponent<Body>();
  body->SetSimulated(false);
  Advance(0.5f);
  EXPECT_EQ(Pos(child), (Vec2{1, 3}));  // no gravity while not simulated
  parent->transform.localPosition = {4, 1, 0};
  Advance(0.2f);
  EXPECT_EQ(Pos(child), (Vec2{5, 4}));
  body->SetSimulated(true);
  // This is checked before any step runs: switching the simulation on has to take the pose the
  // parent gave the object, with no speed left over from that move.
  EXPECT_EQ(body->position(), (Vec2{5, 4}));
  EXPECT_EQ(body->velocity(), (Vec2{0, 0}));
  // A single step from rest falls about 9.81 / 3600 = 0.003, hence the narrow window between 3.99
  // and 4.
  Advance(kFrame);
  EXPECT_NEAR(Pos(child).x, 5, 1e-4);
  EXPECT_LT(Pos(child).y, 4);
  EXPECT_GT(Pos(child).y, 3.99f);
}

TEST_F(PhysicsTest, MovingTheTransformTeleportsTheBodyAndKeepsItsVelocity) {
  SceneObject* ball = Ball({0, 5});
  Body* body = ball->GetComponent<Body>();
  Advance(0.5f);
  float vy = body->velocity().y;
  ASSERT_LT(vy, -4);
  // The transform is written directly, without telling the body. The next step has to notice the
  // difference and move the body there before it integrates.
  ball->transform.localPosition = {3, 20, 0};
  ball->transform.localRotation = 45;
  Advance(kFrame);
  EXPECT_NEAR(body->position().x, 3, 1e-4);
  // With vy near -4.9, one step covers about 0.08. A teleport that cleared the velocity would
  // leave the ball near 20 and miss the 0.02 tolerance.
  EXPECT_NEAR(body->position().y, 20 + vy * kFrame, 0.02f);
  EXPECT_NEAR(body->rotation(), 45, 1e-3);
  EXPECT_LT(body->velocity().y, vy);
}

TEST_F(PhysicsTest, LayerMatrixDecidesWhoCollidesAndLayerChangesApplyBeforeTheNextStep) {
  const int animals = layers::Index("Animals");
  const int spawn = layers::Index("Spawn");
  layers::SetCollision(spawn, animals, false);
  EXPECT_FALSE(layers::Collide(animals, spawn));  // symmetric
  EXPECT_TRUE(layers::Collide(animals, animals));
  // A ball is created on the start layer and moved to the later one in mid-air. The third case
  // lands only if the change reaches the shape that already exists.
  struct Case {
    int start, later;
    bool lands;
  } cases[] = {{animals, animals, true}, {spawn, spawn, false}, {spawn, animals, true}};
  std::vector<SceneObject*> balls;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The columns are 5 apart and the grounds 2 wide, so no case can touch the ground of another.
    float x = float(i) * 5;
    SceneObject* ground = Box({x, 0}, {2, 1});
    ground->SetLayer(animals);
    balls.push_back(Ball({x, 3}));
    balls.back()->SetLayer(cases[i].start);
  }
  // The balls have dropped about 0.2 from y = 3, and contact comes at y = 1, so the layers change
  // well before the first touch.
  Advance(0.2f);  // still in the air
  for (size_t i = 0; i < std::size(cases); ++i) balls[i]->SetLayer(cases[i].later);
  Advance(1.5f);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    if (cases[i].lands)
      EXPECT_NEAR(Pos(balls[i]).y, 1.0f, 0.05f);
    else
      EXPECT_LT(Pos(balls[i]).y, -2);
  }
}

TEST_F(PhysicsTest, ContactBeginAndEndReachBothSidesOncePerPairAfterTheStep) {
  // The ball's lowest point is at 0.7, a gap of 0.2 above the box, so the contact begins during
  // the run and not at creation.
  SceneObject* ball = Ball({0, 1.2f});
  SceneObject* ground = Box({0, 0}, {4, 1});
  auto* rb = ball->AddComponent<Recorder>();
  auto* rg = ground->AddComponent<Recorder>();
  float yAtBegin = 0;
  rb->onBegin = [&](const Contact&) { yAtBegin = Pos(ball).y; };
  Advance(1.f);
  ASSERT_EQ(rb->begins.size(), 1u);
  ASSERT_EQ(rg->begins.size(), 1u);
  // Each side gets the contact from its own point of view: collider and body are its own, the
  // other fields belong to the partner, and the normal is flipped to match.
  const Contact& cb = rb->begins[0];
  EXPECT_EQ(cb.collider, ball->GetComponent<Collider>());
  EXPECT_EQ(cb.otherCollider, ground->GetComponent<Collider>());
  EXPECT_EQ(cb.body, ball->GetComponent<Body>());
  EXPECT_EQ(cb.otherBody, ground->GetComponent<Body>());
  EXPECT_NEAR(cb.normal.y, -1, 1e-3);  // from the ball towards the ground
  EXPECT_NEAR(cb.point.y, 0.5f, 0.05f);
  EXPECT_EQ(rg->begins[0].collider, ground->GetComponent<Collider>());
  EXPECT_NEAR(rg->begins[0].normal.y, 1, 1e-3);
  EXPECT_LT(yAtBegin, 1.02f);  // the step's pose was already written
  EXPECT_TRUE(rb->ends.empty());

  // Lifting the ball away ends the contact without a bounce. Two frames are too short to fall back
  // from y = 6, so the count of begins must stay at one.
  ball->transform.localPosition = {0, 6, 0};
  Advance(kFrame * 2);
  EXPECT_EQ(rb->ends.size(), 1u);
  EXPECT_EQ(rg->ends.size(), 1u);
  EXPECT_EQ(rb->begins.size(), 1u);
}

TEST_F(PhysicsTest, EverySensorOverlapCountsSoSeveralCirclesOfOneObjectEnterSeveralTimes) {
  SceneObject* sensor = Box({0, 0}, {6, 1});
  sensor->GetComponent<BoxShape>()->SetSensor(true);
  auto* rs = sensor->AddComponent<Recorder>();
  SceneObject* trio = Ball({0, 3}, 0.3f);
  // Together with the circle from Ball this makes three colliders on one body, and each is
  // expected to report its own overlap with the sensor.
  for (float dx : {-1.f, 1.f}) trio->AddComponent<CircleShape>()->SetOffset({dx, 0});
  trio->GetComponent<CircleShape>()->SetRadius(0.3f);
  auto* rt = trio->AddComponent<Recorder>();
  // The fall covers about 2.8, which puts the centre near y = 0.24, inside the band from -0.5 to
  // 0.5.
  Advance(0.75f);  // in the sensor band
  EXPECT_EQ(rs->enters.size(), 3u);
  EXPECT_EQ(rt->enters.size(), 3u);
  for (Collider* other : rt->enters) EXPECT_EQ(other, sensor->GetComponent<Collider>());
  EXPECT_TRUE(rs->leaves.empty());
  Advance(1.5f);  // fallen through
  EXPECT_EQ(rs->leaves.size(), 3u);
  EXPECT_TRUE(rt->begins.empty());  // sensors never make contacts
}

TEST_F(PhysicsTest, LeavingASensorIsReportedOnlyWhenTheColliderIsSwitchedOffOnItsOwn) {
  enum class Action { DisableCollider, StopSimulating, Deactivate, Destroy, DestroyNow };
  struct Case {
    Action action;
    // The number of leave calls expected on the sensor. Switching off the collider or the
    // simulation reports one; deactivating or destroying the whole object reports none.
    size_t leaves;
  } cases[] = {{Action::DisableCollider, 1},
               {Action::StopSimulating, 1},
               {Action::Deactivate, 0},
               {Action::Destroy, 0},
               {Action::DestroyNow, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.action));
    SceneObject* sensor = Box({0, 0}, {4, 4});
    sensor->GetComponent<Collider>()->SetSensor(true);
    auto* rs = sensor->AddComponent<Recorder>();
    SceneObject* ball = Ball({0, 0});
    // Without gravity the ball stays inside the sensor, so a leave can only come from the action
    // under test.
    ball->GetComponent<Body>()->SetGravityScale(0);
    Advance(kFrame * 2);
    ASSERT_EQ(rs->enters.size(), 1u);
    switch (c.action) {
      case Action::DisableCollider:
        ball->GetComponent<Collider>()->SetEnabled(false);
        break;
      case Action::StopSimulating:
        ball->GetComponent<Body>()->SetSimulated(false);
        break;
      case Action::Deactivate:
        ball->SetActive(false);
        break;
      case Action::Destroy:
        Destroy(ball);
        break;
      case Action::DestroyNow:
        DestroyNow(ball);
        break;
    }
    // Destroy does not act at once as DestroyNow does, so frames have to pass before the counts
    // are compared.
    Advance(kFrame * 3);
    EXPECT_EQ(rs->leaves.size(), c.leaves);
    EXPECT_EQ(rs->enters.size(), 1u);
    // All cases share the origin, so leftovers would overlap the next sensor and spoil its counts.
    // The ball is removed by hand only where the action left it alive.
    DestroyNow(sensor);
    if (c.action == Action::Deactivate || c.action == Action::DisableCollider ||
        c.action == Action::StopSimulating)
      DestroyNow(ball);
  }
  EXPECT_EQ(game_->engine->physics().bodyCount(), 0u);
}

TEST_F(PhysicsTest, SpringKeepsItsRestLengthStretchesUnderAPullAndComesBack) {
  SceneObject* anchor = Box({0, 0}, {0.2f, 0.2f});
  SceneObject* ball = Ball({2, 0}, 0.25f);
  Body* body = ball->GetComponent<Body>();
  body->SetGravityScale(0);
  body->SetMass(0.1f);
  auto* spring = ball->AddComponent<SpringJoint>();
  // The joint is built at the next step, so the connected body and the settings below can still be
  // filled in after the component is added.
  spring->connectedBody = anchor->GetComponent<Body>();
  spring->SetFrequency(2);
  spring->SetDampingRatio(0.7f);
  EXPECT_EQ(game_->engine->physics().jointCount(), 0u);  // made before the next step
  Advance(kFrame);
  EXPECT_EQ(game_->engine->physics().jointCount(), 1u);
  // The rest length is not set by the test: it is the distance between the two bodies when the
  // joint is made.
  EXPECT_NEAR(spring->restLength(), 2, 1e-4);

  float longest = 0;
  for (int i = 0; i < 30; ++i) {
    // A plain 2 Hz spring on 0.1 kg has a stiffness of about 0.1 * (2 * pi * 2)^2 = 15.8, so a
    // steady 10 N stretches it by roughly 0.6. The force is added again for each frame to keep the
    // pull up.
    body->AddForce({10, 0});
    Advance(kFrame);
    longest = std::max(longest, Pos(ball).Length());
  }
  EXPECT_GT(longest, 2.3f);  // soft: a rod would hold at 2
  Advance(3);
  EXPECT_NEAR(Pos(ball).Length(), 2, 0.02f);

  // Stopping the simulation drops the joint; it comes back with the distance then.
  body->SetSimulated(false);
  Advance(kFrame);
  EXPECT_EQ(game_->engine->physics().jointCount(), 0u);
  // Moved while no joint exists, so the rebuilt joint measures 3 as its new rest length instead of
  // pulling the ball back to 2.
  ball->transform.localPosition = {3, 0, 0};
  body->SetSimulated(true);
  Advance(kFrame);
  EXPECT_EQ(game_->engine->physics().jointCount(), 1u);
  EXPECT_NEAR(spring->restLength(), 3, 1e-3);
  Advance(2);
  EXPECT_NEAR(Pos(ball).Length(), 3, 0.02f);
}

TEST_F(PhysicsTest, SpringCannotBeSqueezedBelowItsMinimumLength) {
  SceneObject* anchor = Box({0, 0}, {0.2f, 0.2f});
  // Ball and anchor would touch at a distance of about 0.2, far below the limit of 1, so a
  // collision cannot be what stops the ball.
  SceneObject* ball = Ball({2, 0}, 0.1f);
  Body* body = ball->GetComponent<Body>();
  body->SetGravityScale(0);
  auto* spring = ball->AddComponent<SpringJoint>();
  spring->connectedBody = anchor->GetComponent<Body>();
  spring->SetFrequency(0.5f);
  // Half of the rest length of 2 gives a minimum of 1. The two bounds at the end check that the
  // ball got down to that limit and did not go noticeably past it.
  spring->minLengthFraction = 0.5f;
  Advance(kFrame);
  float shortest = 10;
  for (int i = 0; i < 60; ++i) {
    body->AddForce({-100, 0});
    Advance(kFrame);
    shortest = std::min(shortest, Pos(ball).Length());
  }
  EXPECT_GT(shortest, 0.97f);
  EXPECT_LT(shortest, 1.1f);
}

TEST_F(PhysicsTest, HingePinsTheBodyAtItsAnchor) {
  SceneObject* pivot = Box({0, 0}, {0.2f, 0.2f});
  SceneObject* ball = Ball({1, 0}, 0.2f);
  auto* hinge = ball->AddComponent<HingeJoint>();
  hinge->anchor = {-1, 0};  // the pivot's centre, in the ball's space
  hinge->connectedBody = pivot->GetComponent<Body>();
  Advance(0.5f);
  EXPECT_NEAR(Pos(ball).Length(), 1, 0.01f);
  EXPECT_LT(Pos(ball).y, -0.7f);  // it swings down around the pin
  // Disabling the hinge removes its joint immediately, with no step in between, unlike creation,
  // which waits for the next step.
  hinge->SetEnabled(false);
  EXPECT_EQ(game_->engine->physics().jointCount(), 0u);
}

TEST_F(PhysicsTest, MassIsSpreadOverTheShapesWhateverTheirSize) {
  for (float radius : {0.1f, 0.5f, 2.0f}) {
    // The mass has to hold in either order: set before any shape exists, or set after shapes were
    // added on both sides of the body.
    for (bool massFirst : {true, false}) {
      SCOPED_TRACE(radius);
      SceneObject* o = SceneObject::Create("bone");
      o->transform.localPosition = {0, 50, 0};
      Body* body = nullptr;
      if (massFirst) {
        body = o->AddComponent<Body>();
        body->SetMass(0.01f);
        o->AddComponent<CircleShape>()->SetRadius(radius);
      } else {
        o->AddComponent<CircleShape>()->SetRadius(radius);
        body = o->AddComponent<Body>();
        o->AddComponent<CircleShape>()->SetOffset({radius, 0});
        body->SetMass(0.01f);
      }
      body->SetGravityScale(0);
      // The speed is 0.01 / 0.01 = 1 for each radius. If the mass followed the area, radius 2
      // would be 400 times heavier than radius 0.1 and hardly move.
      body->AddImpulse({0.01f, 0});  // 0.01 N s on 0.01 kg
      EXPECT_NEAR(body->velocity().x, 1, 1e-4);
      DestroyNow(o);
    }
  }
}

TEST_F(PhysicsTest, GrowingScaleRebuildsTheCircleAndPushesANeighbourAway) {
  SceneObject* root = SceneObject::Create("merged");
  root->transform.localScale = {0.3f, 0.3f, 1};
  // A kinematic body is not moved by gravity or by the contact, so the neighbour has to do all the
  // yielding.
  root->AddComponent<Body>()->SetType(BodyType::Kinematic);
  root->AddComponent<CircleShape>()->SetRadius(1);
  auto* rr = root->AddComponent<Recorder>();
  SceneObject* neighbour = Ball({1.3f, 0}, 0.5f);
  neighbour->GetComponent<Body>()->SetGravityScale(0);
  Advance(0.2f);
  EXPECT_TRUE(rr->begins.empty());  // 0.3 + 0.5 < 1.3
  EXPECT_NEAR(Pos(neighbour).x, 1.3f, 1e-4);
  // The scale grows from 0.335 to 1 in 20 frames. The circles meet at scale 0.8, passed at i = 15
  // with 0.825, so the contact has to survive the remaining rebuilds without beginning anew.
  for (int i = 1; i <= 20; ++i) {
    float s = 0.3f + 0.7f * float(i) / 20;
    root->transform.localScale = {s, s, 1};
    Advance(kFrame);
  }
  Advance(0.5f);
  EXPECT_GT(Pos(neighbour).x, 1.49f);  // pushed out to radius 1 + 0.5
  EXPECT_EQ(rr->begins.size(), 1u);    // one contact, not one per rebuild
}

// A stack of three balls in a narrow box falls asleep; each of these wakes it.
struct Wake {
  const char* name;
  // The action gets the two lower balls while the test watches the top one, so waking has to
  // spread through the stack.
  std::function<void(SceneObject* bottom, SceneObject* middle)> wake;
};

std::vector<Wake> Wakes() {
  return {
      {"a push", [](SceneObject* b, SceneObject*) { b->GetComponent<Body>()->AddImpulse({0.3f, 0}); }},
      {"a move by game code",
       [](SceneObject*, SceneObject* m) { m->transform.SetPosition(m->transform.position() + Vec3{0.05f, 0, 0}); }},
      {"a turn by game code", [](SceneObject*, SceneObject* m) { m->transform.SetRotation(35); }},
      {"a growing shape", [](SceneObject* b, SceneObject*) { b->transform.localScale = {1.1f, 1.1f, 1}; }},
      {"losing what it rests on", [](SceneObject* b, SceneObject*) { DestroyNow(b); }},
      {"losing it to a switch", [](SceneObject* b, SceneObject*) { b->SetActive(false); }},
      {"a ball falling on it", [](SceneObject*, SceneObject*) { SceneObject* o = SceneObject::Create("late");
         // The new ball's lowest point is at 3.7 and the stack ends at 3.0. The drop of 0.7 takes
         // about 0.4 s, well inside the 60 frames the test waits.
         o->transform.SetPosition({0, 4.2f, 0});
         o->AddComponent<Body>();
         o->AddComponent<CircleShape>()->SetRadius(0.5f); }},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Wake;
// otherwise a failing case would print the raw bytes of the struct.
void PrintTo(const Wake& w, std::ostream* os) { *os << w.name; }

class SleepingStack : public PhysicsTest, public ::testing::WithParamInterface<Wake> {};

TEST_P(SleepingStack, FallsAsleepHoldsStillAndWakesWhenDisturbed) {
  Box({0, -0.5f}, {4, 1});
  Box({-0.62f, 3}, {0.2f, 6});  // walls a hair wider than a ball
  Box({0.62f, 3}, {0.2f, 6});
  SceneObject* bottom = Ball({0, 0.5f});
  SceneObject* middle = Ball({0, 1.5f});
  SceneObject* top = Ball({0, 2.5f});
  Body* topBody = top->GetComponent<Body>();
  Advance(3);
  // Asserted rather than expected, since a stack that is still awake would make the wake check
  // below pass for nothing.
  for (SceneObject* o : {bottom, middle, top}) ASSERT_FALSE(o->GetComponent<Body>()->awake());
  const Vec2 rest = Pos(top);
  Advance(2);
  EXPECT_EQ(Pos(top), rest);  // asleep, nothing creeps

  GetParam().wake(bottom, middle);
  bool woke = false;
  // The loop stops at the first awake frame, because the stack may settle and fall asleep again
  // before the 60 frames are over.
  for (int i = 0; i < 60 && !woke; ++i) {
    Advance(kFrame);
    woke = topBody->awake();
  }
  EXPECT_TRUE(woke) << "the stack slept through " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Disturbances, SleepingStack, ::testing::ValuesIn(Wakes()),
                         [](const auto& info) { return test::CaseName(info.param.name); });

TEST_F(PhysicsTest, InterpolationBlendsTheLastTwoStepsWithoutTeleporting) {
  SceneObject* ball = Ball({0, 10});
  Body* body = ball->GetComponent<Body>();
  body->SetInterpolate(true);
  Advance(0.5f);
  float now = Pos(ball).y;
  float vy = body->velocity().y;
  // The argument is the blend between the last two steps: 0 gives the older pose, 0.5 the middle
  // between both.
  game_->engine->physics().Interpolate(0);
  float before = Pos(ball).y;
  EXPECT_NEAR(before, now - vy * kFrame, 0.01f);  // one step back
  game_->engine->physics().Interpolate(0.5f);
  EXPECT_NEAR(Pos(ball).y, (before + now) / 2, 1e-4);
  EXPECT_EQ(body->position().y, now);  // drawing does not move the body
  // The transform still holds the blended pose here. The step must not take it for a move by game
  // code, which would teleport the body back to it.
  Advance(kFrame);
  EXPECT_LT(body->position().y, now);  // and the next step carries on from it
  EXPECT_LT(body->velocity().y, vy);
}

TEST_F(PhysicsTest, DestroyingBodiesWithJointsAndContactsMidSimulationIsSafe) {
  Box({0, 0}, {20, 1});
  // Rings of balls tied with springs, piled on the ground.
  std::vector<Handle<SceneObject>> rings;
  for (int r = 0; r < 6; ++r) {
    SceneObject* root = SceneObject::Create("ring" + std::to_string(r));
    std::vector<SceneObject*> bones;
    for (int k = 0; k < 6; ++k) {
      // 1.047 is about pi / 3, so six balls stand evenly on a circle of radius 1.
      float a = float(k) * 1.047f;
      SceneObject* b = Ball({0, 0}, 0.2f, root);
      // The rings form three columns and two rows, 2.6 apart. A ring with its balls is at most 2.4
      // wide, so none overlap at the start; ring 4, for example, is centred at (0, 4.2), above
      // ring 1.
      b->transform.localPosition = {float(r % 3) * 2.6f - 2.6f + std::cos(a),
                                    1.6f + float(r / 3) * 2.6f + std::sin(a), 0};
      b->GetComponent<Body>()->SetMass(0.01f);
      bones.push_back(b);
    }
    for (int k = 0; k < 6; ++k) {
      auto* s = bones[size_t(k)]->AddComponent<SpringJoint>();
      // The modulo ties the last bone to the first and closes the ring, giving six springs per
      // ring and 36 in all.
      s->connectedBody = bones[size_t((k + 1) % 6)]->GetComponent<Body>();
      s->SetFrequency(5);
      s->SetDampingRatio(0.5f);
    }
    rings.emplace_back(root);
  }
  // A bone of the first ring destroys what it touches of the fifth, mid-delivery.
  int destroyed = 0;
  SceneObject* killerBone = rings[0]->child(0);
  killerBone->AddComponent<Recorder>()->onBegin = [&](const Contact& c) {
    SceneObject* p = c.otherCollider->object()->parent();
    // The ground has no parent, hence the null check. The cap of three leaves part of ring 4
    // standing, and the count is used in the body sum at the end.
    if (p && p->name == "ring4" && destroyed < 3) {
      ++destroyed;
      // The object dies while contacts are still being handed out, so delivery has to cope with
      // colliders that vanish under it.
      DestroyNow(c.otherCollider->object());
    }
  };
  Advance(0.5f);
  PhysicsWorld& world = game_->engine->physics();
  EXPECT_EQ(world.jointCount(), 36u);
  // One spring belongs to this bone and the other to its neighbour, which names it as connected
  // body, so a joint has to go when either end goes.
  DestroyNow(rings[1]->child(2));  // one bone of a ring: its two springs go
  EXPECT_EQ(world.jointCount(), 34u);
  rings[2]->SetActive(false);
  EXPECT_EQ(world.jointCount(), 28u);
  Destroy(rings[3].get());
  // An offset of 0.1 is less than the two radii of 0.2 together, so the bones overlap and a
  // contact begins in the next step.
  killerBone->transform.SetPosition(rings[4]->child(0)->transform.position() + Vec3{0.1f, 0, 0});
  Advance(2.f);
  EXPECT_FALSE(rings[3]);
  EXPECT_GE(destroyed, 1);
  // Read after the run because the springs lost with ring 4 depend on how many bones were
  // destroyed. Ring 2 must then bring back exactly its six.
  size_t joints = world.jointCount();
  rings[2]->SetActive(true);
  Advance(kFrame);
  EXPECT_EQ(world.jointCount(), joints + 6);
  size_t left = world.bodyCount();
  // The ground and 36 balls, less the bone of ring 1, the six of ring 3 and those the callback
  // destroyed; with three destroyed that leaves 27.
  EXPECT_EQ(left, 1u + 36u - 1u - 6u - size_t(destroyed));
  DestroyNow(rings[0].get());
  Advance(1.f);
  EXPECT_EQ(world.bodyCount(), left - 6);
}

}  // namespace
