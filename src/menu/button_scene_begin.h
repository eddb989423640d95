// ButtonSceneBegin: the menu's start-up, tap dispatcher, quit pop-up and idle advert timer.
#pragma once

#include <vector>

#include "engine/camera.h"
#include "engine/picking.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"

namespace bm {

class Prefs;

class ButtonSceneBegin : public Component {
 public:
  static constexpr float kIdleAdvertSeconds = 8;     // real seconds after the last release
  static constexpr float kBackKeyRepeat = 0.3f;      // game-clock seconds between pop-up toggles while Back is held
  static constexpr float kPobUpFactor = 0.68f;       // share of the remaining way the pop-up moves per frame
  static constexpr float kChoiceSlack = 0.1f;        // a press and release further apart than this is a drag
  static constexpr float kSceneFallbackSeconds = 1.5f;  // real seconds to wait for the closing animation's end

  // Set by the battle's "Back Map": the menu opens straight on the map list. Never cleared during a run.
  static inline bool isBackFromGamePlay = false;

  SceneObject* pobUp = nullptr;
  SceneObject* posAppearPobUp = nullptr;
  SceneObject* posEnablePobUp = nullptr;
  AudioClip clipButton{"button"};
  SceneObject* SelectMap = nullptr;  // the map list panel: flags "isSelectMap" (open) and "isClose" (closing)
  SceneObject* target = nullptr;     // moved onto the chosen map; flag "isClicktarget"
  Camera* cameraView = nullptr;
  int mapCount = 0;  // maps that exist; an icon past them (the one after the last map) chooses nothing
  std::vector<bool> mapUnavailable;
  bool pressSeen_ = false;  // the current press reached the menu (a card may have taken it)  // by map number - 1: a map whose file was refused cannot be chosen

  RoutineHandle corPobUpQuit, corCheckShowFull;
  int checkClickWhenPause = 0;
  bool isLoadScene = false;
  bool isChoseMap = false;
  RaycastHit hit;
  Vec3 posMouseOld;
  float t1 = 0;
  int fullBannerCount = 0;  // full-screen advert requests made by the menu

  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

  void ShowFullBanner();
  Routine CheckTouchScreen();
  Routine PobQuitGame(Ref<SceneObject> tPos);
  void PlaySoundSingle(const AudioClip& clip);

  // The pop-up rests exactly where it hides.
  bool PobUpHidden() const;
  // A map icon's name as its number: digits only, else 0 (not a map).
  static int MapNumberOf(const std::string& name);
  // Whether map d may be chosen: one of the mapCount maps and no further than the stored "MapMax" allows.
  static bool MapOpen(const Prefs& prefs, int d, int mapCount);

 private:
  bool Cast(RaycastHit& out) const;
  void MovePobUp(SceneObject* to);
  void Choose(SceneObject& icon, int d);
  Routine SceneChangeFallback();
};

}  // namespace bm
