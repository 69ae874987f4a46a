// The names of the layers, in the order they were first asked for.
#include "platform/layers.h"

#include <vector>

#include "platform/log.h"

namespace wz::layers {
namespace {
std::vector<std::string>& names() {
  static std::vector<std::string> n{"Default"};
  return n;
}
}  // namespace

int Index(const std::string& name) {
  std::vector<std::string>& n = names();
  for (size_t i = 0; i < n.size(); ++i)
    if (n[i] == name) return int(i);
  if (int(n.size()) >= kMaxLayers) {
    log::Error("No room for the layer \"{}\": {} layers at most", name, kMaxLayers);
    return kDefault;
  }
  n.push_back(name);
  return int(n.size()) - 1;
}

const std::string& Name(int index) {
  static const std::string none;
  const std::vector<std::string>& n = names();
  return index >= 0 && index < int(n.size()) ? n[size_t(index)] : none;
}

}  // namespace wz::layers
