// An engine file reaching up into the game: the engine's include root holds only the engine.
#include "battle/game_controller.h"
