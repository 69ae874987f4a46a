#pragma once
// Windows opened by name on the live game scene through their real entry
// points, for pictures and checks (wobble --headless --open NAME). A new
// window adds one line to the table in windows_on_demand.cpp.
#include <string>
#include <vector>

class GameController;

class WindowsOnDemand {
 public:
  // Every name that can be opened, in the table's order.
  static std::vector<std::string> Names();
  static bool Has(const std::string& name);
  // Opens the window `name` on the scene of `controller`; false when no
  // window has that name.
  static bool Open(const std::string& name, GameController& controller);
};
