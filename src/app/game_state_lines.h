#pragma once
// The game's state as lines of text, to the bit: the score and the coins, the
// collection and every animal of the field. A recorded game must end with the
// very same lines when it is replayed.
#include <string>
#include <vector>

std::vector<std::string> GameStateLines();
