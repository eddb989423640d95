// The wave records of a map: entries of one wave, the waves of a map, queued release orders.
#pragma once

#include <vector>

namespace bm {

struct ParameterSortEnemy {
  int enemySort = 1;             // enemy kind, 1-based: kind k uses enemy template k-1
  int numberEnemy = 0;           // how many enemies of this kind the entry releases
  float timeAppearEnemy = 1.2f;  // spacing between two enemies of this entry
};

struct LisParaInWave {
  std::vector<ParameterSortEnemy> lisEnemySortInWave;  // one wave, entries in release order
};

struct CrateDataMap {
  std::vector<LisParaInWave> parameterMap;  // the map's waves, wave 1 first
};

struct CallEnemy {
  int sortEnemy = 1;
  int numberEnemy = 0;
  float timeCallOneEnemy = 1.2f;
};

}  // namespace bm
