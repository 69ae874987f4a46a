/*
 * Opens interface roots that outlive scene changes and sort above the game's canvases. The engine
 * holds the list of handles, and OpenList prunes dead ones on each access, so Close only has to
 * destroy the object.
 */
#include "platform/overlay.h"

#include "platform/core/engine_impl.h"
#include "platform/ui.h"

namespace wz {
namespace {

// Above any canvas the game makes.
constexpr int kOverlaySortingOrder = 1 << 20;

std::vector<Handle<Overlay>>& OpenList() {
  auto& list = EngineImpl().overlays;
  std::erase_if(list, [](const Handle<Overlay>& h) { return !h || h->object()->isDestroyed(); });
  return list;
}

}  // namespace

Overlay* Overlay::Open(const std::string& name) {
  auto& list = OpenList();
  SceneObject* root = SceneObject::Create(name);
  KeepAcrossScenes(root);
  root->SetLayer("UI");
  root->AddComponent<Rect>()->Stretch();
  // Uses the number already open, so with two open the third gets 1048578 and sorts above them.
  root->AddComponent<Canvas>()->sortingOrder = kOverlaySortingOrder + int(list.size());
  auto* overlay = root->AddComponent<Overlay>();
  list.emplace_back(overlay);
  return overlay;
}

void Overlay::Close() {
  if (object() && !object()->isDestroyed()) Destroy(object());
}

bool Overlay::HoldsApp() { return Engine::Exists() && !OpenList().empty(); }

Overlay* Overlay::Top() {
  if (!Engine::Exists()) return nullptr;
  auto& list = OpenList();
  return list.empty() ? nullptr : list.back().get();
}

bool Overlay::IsOnOverlay(const SceneObject& o) {
  const SceneObject* root = &o;
  while (root->parent()) root = root->parent();
  // Looks only at the topmost parent, because Open puts the Overlay component on the root.
  auto* overlay = root->GetComponent<Overlay>();
  return overlay && !root->isDestroyed();
}

}  // namespace wz
