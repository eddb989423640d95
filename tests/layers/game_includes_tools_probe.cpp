// A game file reaching up into the tools: the game's include roots do not hold the header.
#include "tools/sim.h"
