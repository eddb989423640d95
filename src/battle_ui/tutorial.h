// The first-map tutorial's flags and hooks, read by towers, controls and camera. The lessons
// themselves arrive with the tutorial work; until then no tutorial is running.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/singleton.h"

namespace bm {

// Lesson notifications sent by the towers and the panel.
enum class TypeTutorial { ChoseFirecracker = 0, Update = 1, Updated = 2, Hellfire = 3, Hellfired = 4, Chosetarget = 5, Chosetargeted = 6 };

class Tutorial : public Singleton<Tutorial> {
 public:
  static constexpr int hellNull = 10000000;
  bool isTutorial = false;
  bool isTutorialHellFireTarget = false;
  bool isFireCrackerNormal = false;
  bool isAddFireCracker = false;
  bool isTutoFly = false;
  bool isTutorialFinish = false;
  std::string pauseTutorial = "Tutorial";
  SceneObject* obj_Hand = nullptr;  // the tutorial hand (animation flag "isMove")

  void Awake() override { ClaimInstan(); }
  void ClickIndex(TypeTutorial /*type*/, Vec3 /*posChoseFireCracker*/) {}
  void ClickIndex(TypeTutorial /*type*/) {}
  void AddFireCrackerNotFix() {}
  void ResetFix() {}
  void OffHandFly() {}
};

// Hint notes of the battle controls.
enum class TypeNote { noteSetting = 0, noteGetMoney = 1, noteGetHelth = 2 };

class TutorialVideo : public Singleton<TutorialVideo> {
 public:
  void Awake() override { ClaimInstan(); }
  void DisplayNote(TypeNote /*type*/) {}
  void OffAllNote() {}
};

}  // namespace bm
