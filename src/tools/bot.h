// Player bots for brakmoor-sim: they read the map line and the state line and answer with script lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenes/tower_data.h"

namespace bm {

// A bot sees what a player sees: the map line of the trace (roads, building ground, tunnels), the state
// line (money, health, towers, item charges, the wave button) and the live enemies on screen ("enemies",
// [[x, y], ...]). It answers with script actions without their time ("buy 1 2.5 -1.75"), which the
// simulator runs through the same input path as a script and writes into the trace.
class Bot {
 public:
  virtual ~Bot() = default;
  // Called once with the trace's map line object (the value under "map") before the first decision.
  virtual void Begin(const nlohmann::json& map) = 0;
  // One decision at simulated second `now`; at most one pointer action, so inputs never overlap.
  virtual std::vector<std::string> Act(double now, const nlohmann::json& view) = 0;
  // Money the bot has put into towers (placings and upgrades, from the levels it saw).
  virtual int Spent() const = 0;
};

// The bots by name: "reference" (a competent player), "idle" (two miniguns, never upgraded) and
// "only:KIND" (the reference player building one tower kind, named by its kind or its panel name:
// only:lightning, only:FireCrackerLaze). Nothing for an unknown name or kind.
std::unique_ptr<Bot> MakeBot(const std::string& name, const TowerData& towers);
// The names MakeBot knows, for messages.
const std::vector<std::string>& BotNames();
// The name has the shape of a bot's name (its kind, for only:KIND, is checked by MakeBot).
bool IsBotName(const std::string& name);

// Seconds between two decisions of a bot; longer than any one pointer action takes.
inline constexpr double kBotDecisionSeconds = 0.5;

}  // namespace bm
