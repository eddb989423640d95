// BattleRecorder: records one battle's inputs as a replay and writes it when the battle ends or is
// left; ReplaySession: where replays go and how the next battle is seeded (recorded or watched).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "battle/replay_file.h"
#include "engine/component.h"

namespace bm {

class Input;

struct ReplaySession {
  std::string folder;       // where battles are recorded; "" records nothing
  std::string dataVersion;  // DataVersion() of the data played on
  // The game seeds every battle afresh (the seed goes into its replay); a tool gives the seed.
  bool freshSeedEachBattle = false;
  std::optional<uint64_t> seed;  // the seed of the next battles when not fresh
  // A replay or demonstration plays: nothing is recorded and nothing stored is touched.
  bool watching = false;
  std::string lastSaved;  // the replay last written
  std::optional<BattleClock> clock;  // the clocks the next battles are built at (a replay's)
};
ReplaySession& Replays();

// Seeds the random source for a battle about to be built and returns the seed used.
uint64_t SeedBattle();
// Sets the engine's clocks for a battle about to be built when a replay asks for its own.
class Engine;
void StartBattleClock(Engine& engine);

class BattleRecorder : public Component {
 public:
  static inline BattleRecorder* instan = nullptr;  // the battle being recorded
  uint64_t seed = 1;
  int map = 1;

  void Awake() override;
  void OnDestroy() override;

  // An input that does not go through the input queue (a tool's time scale, a video's answer),
  // recorded at the step it takes effect in.
  void Note(const std::string& name, std::vector<std::string> args);
  // Writes the replay now if it was not written yet ("left" when the battle is undecided).
  void Finish();
  bool finished() const { return done_; }

 private:
  void Observe(const Input& in);
  void Add(double seconds, std::string name, std::vector<std::string> args);
  void Save(const std::string& result);
  uint64_t base_ = 0;  // the frame count before the battle's first step
  bool done_ = false;
  Vec2 last_;
  Replay replay_;
};

}  // namespace bm
