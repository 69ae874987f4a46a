#pragma once
// The collection map: the whole merge chain in a scrolling list, one row
// per step from the first animal at the bottom up to the end of the chain,
// an arrow between rows. It stops the game while it is open and is built
// anew on every opening, so it always shows the collection as it is.
#include <vector>

#include "platform/engine.h"
#include "platform/scroll_view.h"
#include "platform/ui.h"
#include "ui/window.h"

class MapElement;
struct AnimalSO;

class MapWindow : public WindowOf<MapWindow> {
 public:
  wz::Ref<wz::Button*> buttonClose;
  wz::Ref<wz::Label*> labelTitle;
  wz::Ref<wz::ScrollView*> m_ScrollRect;
  wz::Ref<wz::SceneObject*> scrollContent;
  wz::Ref<MapElement*> prefabMapElement;
  wz::Ref<wz::SceneObject*> prefabMapArrow;
  // Only the first opening moves the list (to its bottom end, the first animal).
  bool firstShow = true;

  static MapWindow* Build(wz::SceneObject* canvas);

  void Show();
  void Hide() override;
  void Init();

  void OnStart() override;
  void OnLateUpdate() override;

 private:
  void AddNextMapElement(std::vector<AnimalSO*> parents, std::vector<AnimalSO*> animals);
  bool scrollToBottom_ = false;
};
