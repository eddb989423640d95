// Running brakmoor-sim in-process for the end-to-end tests: a trace as JSON lines, its state lines,
// scripts written to a scratch folder, and the shipped data.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "tools/sim.h"

namespace bm::test {

inline std::vector<nlohmann::json> RunTrace(const std::vector<std::string>& args) {
  std::ostringstream out, errs;
  EXPECT_EQ(RunSim(args, out, errs), 0) << errs.str();
  std::vector<nlohmann::json> lines;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  return lines;
}

inline std::vector<nlohmann::json> StatesOf(const std::vector<nlohmann::json>& lines) {
  std::vector<nlohmann::json> states;
  for (const auto& l : lines)
    if (l.contains("state")) states.push_back(l["state"]);
  return states;
}

// The debug lines of a trace, in order.
inline std::vector<std::string> LogsOf(const std::vector<nlohmann::json>& lines) {
  std::vector<std::string> logs;
  for (const auto& l : lines)
    if (l.contains("log")) logs.push_back(l["log"].get<std::string>());
  return logs;
}

// A scratch folder removed with the fixture; scripts are written into it.
struct ScratchDir {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("brakmoor-sim-test-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++));
  ScratchDir() { std::filesystem::create_directories(dir); }
  ~ScratchDir() { std::filesystem::remove_all(dir); }
  std::string Script(const std::string& text, const std::string& name = "script.txt") const {
    std::filesystem::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }
  static int& Counter() {
    static int n = 0;
    return n;
  }
};

inline nlohmann::json ShippedJson(const std::string& relative) {
  std::ifstream in(std::string(BRAKMOOR_SOURCE_DIR) + "/data/" + relative);
  return nlohmann::json::parse(in);
}

}  // namespace bm::test
