#pragma once
// Scenes: the roots of a level, built by a registered builder function and
// loaded by name at the end of a frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine_fwd.h"
#include "platform/scene_object.h"

namespace wz {

class Scene {
 public:
  Scene(std::string name, int index) : name_(std::move(name)), index_(index) {}
  ~Scene();
  const std::string& name() const { return name_; }
  int buildIndex() const { return index_; }
  size_t rootCount() const { return roots_.size(); }
  SceneObject* root(size_t i) const { return roots_[i].get(); }
  SceneObject* Find(const std::string& name) const;  // first object by name, depth-first

 private:
  friend class SceneObject;
  friend class Engine;
  friend void KeepAcrossScenes(SceneObject*);
  friend void DestroyNow(SceneObject*);
  std::string name_;
  int index_;
  bool unloading_ = false;  // its roots are being destroyed: no new ones
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

// Scenes by name. A load replaces the active scene at the end of the frame.
class SceneManager {
 public:
  static void Register(const std::string& name, int buildIndex, SceneBuilder builder);
  static void LoadScene(const std::string& name);
  static Scene* ActiveScene();
};

}  // namespace wz
