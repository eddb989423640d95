// Assembly of the first map's tutorial: the tutorial object and its markers, its hand, the hint
// notes, and the help hand's guide.
#pragma once

namespace bm {

class Engine;
struct BattleScreen;
struct MapData;

// Built on every map: off the first map the tutorial removes itself when it starts.
void BuildTutorial(Engine& engine, const BattleScreen& screen, const MapData& map);

}  // namespace bm
