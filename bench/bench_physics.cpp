// The game's physics step against plain Box2D with the same soft bodies, in
// the same run: a field of N nine-bone animals (the game's 9.6 m box for 40,
// wider for more), kept awake in both worlds. Each figure is measured step by
// step (mean and 99th percentile) and reported with the plain Box2D baseline
// and the ratio between them. Then the game's own full field (57 animals, as
// a long bot game leaves it): its step while kept awake against its step once
// the pile has fallen asleep.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench_run.h"
#include "app/app_startup.h"
#include "core/game_manager.h"
#include "full_field.h"
#include "gameplay/game_controller.h"
#include "platform/host.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"

using namespace wz;

namespace {

constexpr float kDt = 1.f / 60;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// The game's box holds about 40 mixed animals; bigger fields get a box as
// much wider, so every field settles into a pile of the same height.
constexpr float kGameBoxWidth = 9.6f;
float BoxWidth(int n) { return kGameBoxWidth * std::max(1.f, float(n) / 40.f); }
constexpr float kWallHeight = 400;
constexpr int kRingBones = 8;
constexpr float kBoneMass = 0.01f;
constexpr float kFrequency = 5;
constexpr float kDampingRatio = 0.5f;
constexpr float kMinLengthFraction = 0.5f;
constexpr float kLongestSpring = 1000;
constexpr float kFriction = 0.3f;
constexpr float kWallFriction = 0.4f;
constexpr float kAngularDamping = 2;
constexpr int kSettleSteps = 600;  // 10 s
const int kMeasuredSteps = int(bench::Scaled(600));

float BoneRadius(float ring) { return std::max(0.25f, 0.38f * ring); }

struct Animal {
  float x, y, ring;
};

// Animals of mixed sizes in rows across the box, each row above the last.
std::vector<Animal> Layout(int n, float boxWidth) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> ringRadius(0.36f, 2.0f);
  std::vector<Animal> out;
  float x = -boxWidth / 2, y = 1, rowHeight = 0;
  for (int i = 0; i < n; ++i) {
    float ring = ringRadius(rng);
    float outer = ring + BoneRadius(ring);
    if (x + 2 * outer > boxWidth / 2 && x > -boxWidth / 2) {
      x = -boxWidth / 2;
      y += rowHeight + 0.2f;
      rowHeight = 0;
    }
    out.push_back({x + outer, y + outer, ring});
    x += 2 * outer + 0.05f;
    rowHeight = std::max(rowHeight, 2 * outer);
  }
  return out;
}

b2Vec2 BonePosition(const Animal& a, int k) {
  if (k == kRingBones) return {a.x, a.y};
  float angle = 2 * b2_pi * float(k) / kRingBones;
  return {a.x - a.ring * std::sin(angle), a.y + a.ring * std::cos(angle)};
}

struct Wall {
  b2Vec2 centre, half;
};
std::vector<Wall> Walls(float boxWidth) {
  return {{{0, -0.5f}, {boxWidth / 2 + 1, 0.5f}},
          {{-boxWidth / 2 - 0.5f, kWallHeight / 2}, {0.5f, kWallHeight / 2}},
          {{boxWidth / 2 + 0.5f, kWallHeight / 2}, {0.5f, kWallHeight / 2}}};
}

// Ring bone k is tied to the previous and the next ring bone and to the centre.
template <class Tie>
void ForEachSpring(Tie tie) {
  for (int k = 0; k < kRingBones; ++k) {
    tie(k, (k + kRingBones - 1) % kRingBones);
    tie(k, (k + 1) % kRingBones);
    tie(k, kRingBones);
  }
}

// ---------------------------------------------------------------- the game's way

class GameField {
 public:
  GameField(const std::vector<Animal>& animals, const std::vector<Wall>& walls) : walls_(walls) {
    dir_ = std::filesystem::temp_directory_path() / "wz_bench_physics";
    EngineConfig c;
    c.headless = true;
    c.render = false;
    c.audio = false;
    c.dataDir = dir_.string();
    c.seed = 1;
    engine_ = std::make_unique<Engine>(c, MakeHost(c));
    // Built by the scene builder, as the game builds its scenes: every shape
    // has its size before it enters the world.
    SceneManager::Register("Bench", 0, [this, animals](Scene&) { Build(animals); });
    engine_->StartScene("Bench");
    engine_->physics().SetAllowSleeping(false);
  }
  ~GameField() {
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Step() { engine_->physics().Step(kDt); }
  std::vector<b2Vec2> Positions() const {
    std::vector<b2Vec2> out;
    for (Body* b : bodies_) out.push_back({b->position().x, b->position().y});
    return out;
  }

 private:
  void Build(const std::vector<Animal>& animals) {
    const int layer = layers::Index("Animals");
    for (const Wall& w : walls_) {
      SceneObject* o = SceneObject::Create("Wall");
      o->SetLayer(layer);
      o->transform.localPosition = {w.centre.x, w.centre.y, 0};
      o->AddComponent<Body>()->SetType(BodyType::Static);
      auto* box = o->AddComponent<BoxShape>();
      box->SetSize({2 * w.half.x, 2 * w.half.y});
      box->SetFriction(kWallFriction);
    }
    for (const Animal& a : animals) {
      SceneObject* root = SceneObject::Create("Animal");
      root->SetLayer(layer);
      root->transform.localPosition = {a.x, a.y, 0};
      std::vector<SceneObject*> bones;
      for (int k = 0; k <= kRingBones; ++k) {
        SceneObject* b = root->CreateChild("Bone");
        b2Vec2 p = BonePosition(a, k);
        b->transform.SetPosition({p.x, p.y, 0});
        auto* body = b->AddComponent<Body>();
        bodies_.push_back(body);
        body->SetMass(kBoneMass);
        body->SetAngularDamping(kAngularDamping);
        auto* shape = b->AddComponent<CircleShape>();
        shape->SetRadius(BoneRadius(a.ring));
        shape->SetFriction(kFriction);
        bones.push_back(b);
      }
      ForEachSpring([&](int from, int to) {
        auto* s = bones[size_t(from)]->AddComponent<SpringJoint>();
        s->connectedBody = bones[size_t(to)]->GetComponent<Body>();
        s->SetFrequency(kFrequency);
        s->SetDampingRatio(kDampingRatio);
        s->minLengthFraction = kMinLengthFraction;
        s->SetCollideConnected(false);
      });
    }
  }

  std::vector<Wall> walls_;
  std::vector<Body*> bodies_;
  std::filesystem::path dir_;
  std::unique_ptr<Engine> engine_;
};

// ---------------------------------------------------------------- plain Box2D

class PlainField {
 public:
  PlainField(const std::vector<Animal>& animals, const std::vector<Wall>& walls) : world_(b2Vec2(0, -9.81f)) {
    world_.SetAllowSleeping(false);
    b2Filter filter;
    filter.categoryBits = uint16_t(1u << layers::Index("Animals"));
    for (const Wall& w : walls) {
      b2BodyDef bd;
      bd.position = w.centre;
      b2Body* b = world_.CreateBody(&bd);
      b2PolygonShape box;
      box.SetAsBox(w.half.x, w.half.y);
      b2FixtureDef fd;
      fd.shape = &box;
      fd.friction = kWallFriction;
      fd.filter = filter;
      b->CreateFixture(&fd);
    }
    for (const Animal& a : animals) {
      b2Body* bones[kRingBones + 1];
      float radius = BoneRadius(a.ring);
      for (int k = 0; k <= kRingBones; ++k) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        // Through the animal's origin, as the scene objects place their bones.
        b2Vec2 root(a.x, a.y);
        bd.position = root + (BonePosition(a, k) - root);
        bd.angularDamping = kAngularDamping;
        bones[k] = world_.CreateBody(&bd);
        b2CircleShape circle;
        circle.m_radius = radius;
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.density = kBoneMass / (b2_pi * radius * radius);
        fd.friction = kFriction;
        fd.filter = filter;
        bones[k]->CreateFixture(&fd);
        bodies_.push_back(bones[k]);
      }
      ForEachSpring([&](int from, int to) {
        b2DistanceJointDef d;
        d.bodyA = bones[from];
        d.bodyB = bones[to];
        d.length = b2Distance(bones[from]->GetPosition(), bones[to]->GetPosition());
        d.minLength = d.length * kMinLengthFraction;
        d.maxLength = kLongestSpring;
        b2LinearStiffness(d.stiffness, d.damping, kFrequency, kDampingRatio, d.bodyA, d.bodyB);
        d.collideConnected = false;
        world_.CreateJoint(&d);
      });
    }
  }
  void Step() { world_.Step(kDt, kVelocityIterations, kPositionIterations); }
  std::vector<b2Vec2> Positions() const {
    std::vector<b2Vec2> out;
    for (b2Body* b : bodies_) out.push_back(b->GetPosition());
    return out;
  }

 private:
  b2World world_;
  std::vector<b2Body*> bodies_;
};

// ---------------------------------------------------------------- figures

template <class F>
double TimeMs(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

double P99(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = size_t(std::ceil(0.99 * double(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

void BM_PhysicsStep(benchmark::State& state) {
  const int n = int(state.range(0));
  const float width = BoxWidth(n);
  const std::vector<Animal> animals = Layout(n, width);
  const std::vector<Wall> walls = Walls(width);
  GameField game(animals, walls);
  PlainField plain(animals, walls);
  for (int i = 0; i < kSettleSteps; ++i) {
    game.Step();
    plain.Step();
  }
  std::vector<double> gameMs, plainMs;
  gameMs.reserve(kMeasuredSteps);
  plainMs.reserve(kMeasuredSteps);
  // Interleaved, so both see the same state of the machine.
  for (auto _ : state) {
    double g = TimeMs([&] { game.Step(); });
    double p = TimeMs([&] { plain.Step(); });
    gameMs.push_back(g);
    plainMs.push_back(p);
    state.SetIterationTime(g / 1000.0);
  }
  double gm = Mean(gameMs), pm = Mean(plainMs), g99 = P99(gameMs), p99 = P99(plainMs);
  state.counters["game_mean_ms"] = gm;
  state.counters["game_p99_ms"] = g99;
  state.counters["box2d_mean_ms"] = pm;
  state.counters["box2d_p99_ms"] = p99;
  state.counters["ratio_mean"] = pm > 0 ? gm / pm : 0;
  state.counters["ratio_p99"] = p99 > 0 ? g99 / p99 : 0;
  // Both fields should have run the very same simulation.
  std::vector<b2Vec2> a = game.Positions(), b = plain.Positions();
  float gap = 0;
  for (size_t i = 0; i < a.size(); ++i) gap = std::max(gap, b2Distance(a[i], b[i]));
  state.counters["state_gap_m"] = gap;
}

BENCHMARK(BM_PhysicsStep)
    ->ArgName("animals")
    ->Arg(40)
    ->Arg(80)
    ->Arg(160)
    ->Iterations(kMeasuredSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The game's full field restored from its save: the step kept awake, then
// the step once the pile sleeps, in the same run.
void BM_FullFieldAsleep(benchmark::State& state) {
  log::SetConsole(false);
  const std::string dir = (std::filesystem::temp_directory_path() / "wobble-bench-sleep").string();
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    WriteFullField(dir);
    EngineConfig c;
    c.headless = true;
    c.render = false;
    c.audio = false;
    c.dataDir = dir;
    c.assetsDir = WOBBLE_ASSETS_DIR;
    c.seed = 2;
    auto app = std::make_unique<AppStartup>(c);
    Engine& engine = app->engine();
    app->StartHeadless();
    for (int i = 0; i < 60 * 60; ++i) {
      GameController* gc = GameManager::Instance ? GameManager::Instance->gameController : nullptr;
      if (gc && gc->canSaveGameField) break;
      engine.Advance(kDt);
    }
    engine.Advance(2);
    PhysicsWorld& world = engine.physics();
    auto measure = [&] {
      std::vector<double> ms;
      for (int i = 0; i < kMeasuredSteps; ++i) ms.push_back(TimeMs([&] { world.Step(kDt); }));
      return ms;
    };
    world.SetAllowSleeping(false);
    std::vector<double> awake = measure();
    world.SetAllowSleeping(true);
    // Frames, not bare steps: the game runs as it does for a player until the pile rests.
    int frames = 0;
    auto sleeping = [&] { return world.awakeBodyCount() == 0; };
    while (!sleeping() && frames < 60 * 60) {
      engine.Advance(kDt);
      ++frames;
    }
    std::vector<double> settled = measure();
    double a99 = P99(awake), s99 = P99(settled);
    state.counters["bodies"] = double(world.bodyCount());
    state.counters["awake_p99_ms"] = a99;
    state.counters["awake_mean_ms"] = Mean(awake);
    state.counters["settled_p99_ms"] = s99;
    state.counters["settled_mean_ms"] = Mean(settled);
    state.counters["settled_over_awake_p99"] = a99 > 0 ? s99 / a99 : 0;
    state.counters["seconds_to_sleep"] = sleeping() ? frames * double(kDt) : -1;
    state.SetIterationTime(0.001);
    app.reset();
  }
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_FullFieldAsleep)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
