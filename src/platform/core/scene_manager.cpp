// Scenes: registered builders, loading at the end of the frame, the roots
// that survive loads.
#include "platform/core/engine_impl.h"
#include "platform/log.h"

namespace wz {

Scene::~Scene() = default;

SceneObject* Scene::Find(const std::string& n) const {
  SceneObject* found = nullptr;
  for (auto& r : roots_) {
    // Returning false ends the walk, so the first match in root order wins, inactive objects
    // included.
    r->Walk(true, [&](const SceneObject& o) {
      if (o.name == n) found = const_cast<SceneObject*>(&o);
      return found == nullptr;
    });
    if (found) break;
  }
  return found;
}

void Engine::Impl::DestroyRoots(Scene& scene) {
  // Last first; callbacks may destroy other roots, but may not make new ones.
  scene.unloading_ = true;
  while (!scene.roots_.empty()) {
    SceneObject* last = scene.roots_.back().get();
    DestroyNow(last);
    // DestroyNow normally erases the root, but returns early if it is already being destroyed or
    // the call gets deferred. Popping it here keeps the loop moving; the comparison spares another
    // root that has become last.
    if (!scene.roots_.empty() && scene.roots_.back().get() == last) scene.roots_.pop_back();
  }
}

// Handles are taken up front, so fn may destroy or add roots: destroyed ones are skipped, new ones
// not visited.
void Engine::Impl::ForEachLiveRoot(const std::function<void(SceneObject&)>& fn) {
  std::vector<Handle<SceneObject>> roots;
  for (auto& r : kept->roots_) roots.emplace_back(r.get());
  if (active)
    for (auto& r : active->roots_) roots.emplace_back(r.get());
  for (auto& h : roots)
    if (SceneObject* o = h.get()) fn(*o);
}

void Engine::Impl::ApplySceneLoad() {
  if (pendingLoad.empty()) return;
  std::string name = std::move(pendingLoad);
  // Cleared before any callback or builder runs, so a LoadScene made by one of them waits for the
  // next call.
  pendingLoad.clear();
  auto it = builders.find(name);
  if (it == builders.end()) {
    log::Error("LoadScene: no scene named \"{}\"", name);
    return;
  }
  if (active) DestroyRoots(*active);
  active = std::make_unique<Scene>(name, it->second.index);
  // While this is nonzero, components are attached without being activated; the loop below starts
  // them once the whole scene exists.
  ++dormantDepth;
  it->second.builder(*active);
  --dormantDepth;
  std::vector<Handle<SceneObject>> roots;
  for (auto& r : active->roots_) roots.emplace_back(r.get());
  for (auto& h : roots)
    if (SceneObject* o = h.get(); o && o->activeInHierarchy()) Activate(*o);
}

void SceneManager::Register(const std::string& name, int buildIndex, SceneBuilder builder) {
  EngineImpl().builders[name] = {buildIndex, std::move(builder)};
}

void SceneManager::LoadScene(const std::string& name) { EngineImpl().pendingLoad = name; }

Scene* SceneManager::ActiveScene() { return EngineImpl().active.get(); }

}  // namespace wz
