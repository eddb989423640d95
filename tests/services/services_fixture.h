// Test helper: a fresh set of local services in a temporary folder, on a fixed date, with the real
// configuration; the previous set comes back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/log.h"
#include "platform/local_services.h"
#include "scenes/game_data.h"
#include "services/service_config.h"

namespace bm::test {

struct LocalServices {
  std::filesystem::path dir;
  std::string date = "2026-12-20";
  std::unique_ptr<ServicePlatform> old;
  HeadlessOs* os = nullptr;

  explicit LocalServices(bool houseCards = true) {
    Log::SetEchoToStderr(false);
    Log::ClearCapture();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("brakmoor-services-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string error;
    auto cfg = LoadServiceConfig(DefaultDataDir() + "/config.json", error);
    EXPECT_TRUE(cfg) << error;
    if (cfg) SetServiceSettings(*cfg);
    Install(houseCards);
  }
  // A new set over the same folder, as a new run of the game would have.
  void Install(bool houseCards = true) {
    auto os_ = std::make_unique<HeadlessOs>();
    os = os_.get();
    auto p = MakeLocalServices(std::move(os_), houseCards, ProfilePath(), dir.string());
    p->today = [this] { return date; };
    auto previous = SetServicePlatform(std::move(p));
    if (!old) old = std::move(previous);
  }
  ~LocalServices() {
    SetServicePlatform(std::move(old));
    SetServiceSettings(ServiceConfig{});
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    Log::SetEchoToStderr(true);
  }
  std::string ProfilePath() const { return (dir / "leaderboard.json").string(); }
  LocalGameServices& profile() { return static_cast<LocalGameServices&>(*Services().gameServices); }
  LocalInterstitial& adverts() { return static_cast<LocalInterstitial&>(*Services().interstitial); }
  LocalVideo& video() { return static_cast<LocalVideo&>(*Services().video); }
  LocalShare& share() { return static_cast<LocalShare&>(*Services().share); }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace bm::test
