// ServiceOverlay: the game's own drawing of the desktop service stand-ins, on top of every scene:
// the house card (full-screen advert), the bonus card (rewarded video), the leaderboard and
// achievements panels, the screenshot toast and the screenshot flash. A card on screen takes all
// input until it closes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/presentation.h"
#include "engine/singleton.h"
#include "platform/services.h"

namespace bm {

class ServiceOverlay : public Singleton<ServiceOverlay> {
 public:
  static constexpr float kRegionX = 400;      // the overlay's region of world space, away from every scene
  static constexpr float kToastSeconds = 5;   // real seconds the screenshot toast stays
  static constexpr float kTipEvery = 3;       // every third house card is a tip instead of the sequel's offer

  // Built at wake-up; tests and tools look at them.
  SceneObject* flash = nullptr;
  SceneObject* backdrop = nullptr;
  SceneObject* houseCard = nullptr;
  SceneObject* bonusCard = nullptr;
  SceneObject* leaderboardPanel = nullptr;
  SceneObject* achievementsPanel = nullptr;
  SceneObject* toast = nullptr;
  TextLabel* houseTitle = nullptr;
  TextLabel* houseBody = nullptr;
  TextLabel* bonusTitle = nullptr;
  TextLabel* bonusCount = nullptr;
  TextLabel* leaderboardBest = nullptr;
  TextLabel* leaderboardDate = nullptr;
  TextLabel* achievementsCount = nullptr;
  std::vector<SceneObject*> achievementTiles;  // maps 2 to 22
  TextLabel* toastText = nullptr;

  void Awake() override;
  void OnDestroy() override;

  void ShowLeaderboard();
  void ShowAchievements();
  // A card or panel is up and takes the input.
  bool Modal() const;
  // Acts as a tap on the overlay's button of that name would; false when it is not on screen.
  bool Press(const std::string& name);

 private:
  void Build();
  void Hook();
  void HandleInput(Input& in);
  bool swallowUntilUp_ = false;  // a card closed by a press: its release is the card's too
  void OnHit(const std::string& name);
  void Open(SceneObject* card);
  void CloseAll();
  void PresentHouseCard(std::function<void()> close);
  void PresentBonusCard(std::function<void(VideoResult)> answer);
  void PresentToast(const ShareRequest& request);
  void AnswerVideo(VideoResult result);
  void CloseHouseCard();
  Routine Countdown();
  Routine HideToastLater();

  std::function<void()> closeHouse_;
  std::function<void(VideoResult)> answerVideo_;
  RoutineHandle countdown_, toastTimer_;
  std::string toastFolder_;
  int housesShown_ = 0;
  bool hooked_ = false;
};

}  // namespace bm
