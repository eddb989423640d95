// A game file using its own layer and the engine's: it builds against those layers' include roots.
#include "engine/math.h"
#include "util/enemy_speed_sink.h"

int ProbeGameFile() { return bm::EnemySpeedSink::instance == nullptr ? 0 : 1; }
