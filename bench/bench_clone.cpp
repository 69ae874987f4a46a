// A clone of an animal's template, what every spawn and every merge makes:
// a root with its own body and collider, a skinned picture over nine bones,
// each bone a body with a circle, 24 springs between the bones, and a
// component of the animal's own with eleven references into the tree. The
// copy comes into the live scene (its bodies enter the world); what is
// measured is the clone alone. The component keeps its references two ways,
// side by side: as references that note themselves while they are copied
// (Ref), and as raw pointers listed in RemapReferences.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench_run.h"
#include "platform/engine.h"
#include "platform/host.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/sprites.h"

using namespace wz;

namespace {

constexpr int kRingBones = 8;

// The animal's own component, with its references listed by hand.
class Listed : public ComponentBase<Listed> {
 public:
  SkinnedSprite* skin = nullptr;
  std::vector<SceneObject*> bones;
  Body* own = nullptr;
  void RemapReferences(const CloneMap& map) override {
    skin = map.Map(skin);
    for (auto& b : bones) b = map.Map(b);
    own = map.Map(own);
  }
};

// The same with references that note themselves.
class Noted : public ComponentBase<Noted> {
 public:
  Ref<SkinnedSprite*> skin;
  std::vector<Ref<SceneObject*>> bones;
  Ref<Body*> own;
};

template <class Keeper>
std::unique_ptr<SceneObject> AnimalTemplate() {
  auto root = SceneObject::CreateTemplate("Animal");
  Body* own = root->AddComponent<Body>();
  root->AddComponent<CircleShape>()->SetRadius(1);
  auto* skin = root->AddComponent<SkinnedSprite>();
  auto* keeper = root->AddComponent<Keeper>();
  keeper->skin = skin;
  keeper->own = own;
  std::vector<Body*> bodies;
  for (int i = 0; i <= kRingBones; ++i) {
    SceneObject* bone = root->CreateChild("Bone");
    if (i < kRingBones) {
      const float a = float(i) * 6.2831853f / kRingBones;
      bone->transform.localPosition = {std::cos(a), std::sin(a), 0};
    }
    bodies.push_back(bone->AddComponent<Body>());
    bone->AddComponent<CircleShape>()->SetRadius(0.3f);
    skin->bones.emplace_back(bone);
    keeper->bones.emplace_back(bone);
  }
  // Each ring bone to its two neighbours and to the centre.
  for (int k = 0; k < kRingBones; ++k)
    for (int other : {(k + kRingBones - 1) % kRingBones, (k + 1) % kRingBones, kRingBones}) {
      auto* spring = bodies[size_t(k)]->object()->AddComponent<SpringJoint>();
      spring->connectedBody = bodies[size_t(other)];
      spring->SetFrequency(5);
      spring->SetDampingRatio(0.5f);
    }
  return root;
}

template <class Keeper>
void BM_CloneAnimal(benchmark::State& state) {
  log::SetConsole(false);
  const auto dir = std::filesystem::temp_directory_path() / "wz_bench_clone";
  EngineConfig c;
  c.headless = true;
  c.render = false;
  c.audio = false;
  c.dataDir = dir.string();
  c.seed = 1;
  {
    Engine engine(c, MakeHost(c));
    SceneManager::Register("Bench", 0, [](Scene&) {});
    engine.StartScene("Bench");
    auto animal = AnimalTemplate<Keeper>();
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      SceneObject* copy = Clone(*animal, nullptr);
      const auto took = std::chrono::steady_clock::now() - start;
      state.SetIterationTime(std::chrono::duration<double>(took).count());
      // The copy's references are its own.
      if (copy->GetComponent<Keeper>()->skin == animal->template GetComponent<Keeper>()->skin)
        state.SkipWithError("a reference still points into the template");
      DestroyNow(copy);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

BENCHMARK(BM_CloneAnimal<Listed>)->Name("CloneAnimal/listed")->UseManualTime()->Iterations(bench::Scaled(20000));
BENCHMARK(BM_CloneAnimal<Noted>)->Name("CloneAnimal/noted")->UseManualTime()->Iterations(bench::Scaled(20000));

}  // namespace
