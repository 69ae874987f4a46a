#pragma once
// Named layers of scene objects ("Default", "Animals", "Spawn", "UI"...), by
// small numbers; which layers collide is physics' business (physics.h).
#include <string>

namespace wz::layers {

constexpr int kDefault = 0;
constexpr int kMaxLayers = 16;
int Index(const std::string& name);  // registers unknown names
const std::string& Name(int index);  // empty for an unknown index

}  // namespace wz::layers
