// ButtonGame: the battle controls: wave, pause, speed and settings buttons, the pause owner rule,
// the tap dispatcher for the panels, the scene changes and the rewarded-video rewards.
#pragma once

#include <functional>
#include <string>

#include "engine/camera.h"
#include "engine/picking.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "engine/singleton.h"

namespace bm {

// The owners of a pause of the game clock.
struct PauseType {
  static inline const std::string buttonPause = "buttonPause";
  static inline const std::string buttonSetting = "buttonSetting";
  static inline const std::string endGame = "endGame";
};

// Object names of the panel buttons, as the tap dispatcher and the end panel use them.
struct ButtonEndGame {
  std::string nextMap = "Next Map";
  std::string back = "Back Map";
  std::string takeScreenShot = "TakeScreenShot";
  std::string faceBook = "FaceBook";
  std::string shareFace = "ShareFace";
  std::string inviteFace = "InviteFace";
  std::string restartMission = "Restart Mission";
  std::string rate = "Rate Game";
  std::string getMoney = "Button_GetMoney";
  std::string getHealth = "Button_GetHealth";
  std::string moreGame = "More_Game";
  std::string soundNormal = "Button_SoundNormal";
  std::string soundTrack = "Button_SoundTrack";
  std::string leaderBoard = "ButtonLeaderBoard";
};

struct TexttureUIButtonDefault {
  std::string buttonNewWaveOn = "button_wave_on", buttonPauseOn = "button_pause_on",
              buttonFaster1x = "button_faster_1x", buttonSettingOn = "button_setting_on";
};
struct TexttureUIButtonClicked {
  std::string buttonNewWaveOff = "button_wave_off", buttonPauseOff = "button_pause_off",
              buttonFaster2x = "button_faster_2x", buttonSettingOff = "button_setting_off";
};
// The HUD button pictures by state (sprite names).
struct TextureUIButton {
  TexttureUIButtonDefault textureUIButtonDefault;
  TexttureUIButtonClicked textureUIButtonClicked;
};

// A screen button's click: the engine's tap on the object's box runs onClick.
class ButtonClick : public Component {
 public:
  std::function<void()> onClick;
  void OnTap() override {
    if (enabled() && onClick) onClick();
  }
};

class ButtonGame : public Singleton<ButtonGame> {
 public:
  static inline bool isClickWave = false;  // set by every press of the wave button

  static constexpr float kPauseAdvertSeconds = 8;  // real seconds of an unattended pause before an advert
  static constexpr float kFlashSeconds = 0.3f;
  static constexpr float kSceneCoverSeconds = 1.68f;
  static constexpr float kBackKeyRepeat = 0.1f;
  static constexpr int kVideoMoney = 268;
  static constexpr int kVideoHealth = 4;

  // Designer-set fields.
  AudioClip clipButton{"button"};
  AudioClip clipNextWave{"next_wave"};
  SceneObject* obj_TackScreenShot = nullptr;
  Camera* cameraButtonFireCreacker1 = nullptr;  // buy bar camera, tested first
  Camera* cameraButtonFireCreacker = nullptr;   // HUD panel camera, tested second
  SceneObject* buttonPause = nullptr;
  SceneObject* buttonFaster = nullptr;
  SceneObject* buttonWave = nullptr;
  SceneObject* buttonSetting = nullptr;
  SceneObject* wellcomClose = nullptr;  // cover shown before a scene change
  TextureUIButton textureUIButton;
  ButtonEndGame buttonEndGame;
  Color colorButtonEndGame{1, 0.8f, 0.3f, 1};
  Color colorObjDefault{1, 1, 1, 1};
  std::string LEADERBOARD_ID;  // the configured leaderboard id when left empty
  AudioClip clipTakeScreenShot{"screenshot"};
  SceneObject* obj_WhenClickScreenShot = nullptr;  // the flash; the service overlay's when not set

  // Run-time fields.
  int currentMap = 1;
  int ClickWaveCount = 0;
  bool isSetting = false;
  std::string typePauseOld;  // the owner of the current pause, empty when none
  RoutineHandle checkTimePause;
  int checkClickWhenPause = 0;
  uint64_t framePaused = 0;  // the frame the pause button stopped the clock: its own press is no touch
  bool isPause = true;  // true while the pause button has NOT paused the game
  float timeOld = 1;    // time scale in force before the pause
  float timeScaleFaster = 1;
  RaycastHit hitBuyFireCreacker;
  float t1 = 0;
  bool isClickShowFull = true;
  bool isWaveButtonOn = true;
  bool isLoadingScene = false;  // a scene change is under way (also when there is no cover)

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // Pauses or resumes the game clock; only the owner that paused can resume.
  void PauseGame(const std::string& pauseType);
  // Opens or closes the settings panel (the checks of the running battle only).
  void OpenCloseSetting();
  void ButtonPause();
  void ButtonSetting();
  void ButtonFaster();
  void ButtonWave();
  // "On" enables the wave button; anything else disables it.
  void TextureButtonWaveOnOff(const std::string& type);
  void VideoFinishGetMoney();
  void VideoFinishGetHealth();
  void ButtonBack();
  // Starts the item charges (the buy bar's work).
  void CallFly();
  SceneObject* CreatObj(const std::string& obj, Vec3 posAppear);

  // The tap dispatcher's action for a panel object's name; false when the name means nothing.
  bool ActOnPanelHit(SceneObject& hit);
  // Starts the covered scene change: "Menu" loads the menu, any other name reloads the battle.
  void LoadScene(const std::string& nameScene);

  Routine CheckTouchScreen();
  Routine StateButtonSettingEndGame(Ref<SceneObject> obj);
  Routine LoadSceneMenu(std::string nameScene);

  // The screenshot routine (capture, flash, write, share); a press while one runs is ignored.
  void StartScreenShot();
  // The maker's social page, as the services' social link.
  void FacebookMethod();
  void OnInviteFriendFace() {}
  bool checkPackageAppIsPresent(const std::string& package);
  // The game's own store page.
  void OpenRatePage();

 private:
  void Click();
  void StateButtonEndGame(SceneObject& hit);
  void ShowVideo(bool money);
  void SetSprite(SceneObject* button, const std::string& sprite);
  bool Cast(Camera* camera, RaycastHit& hit) const;
};

}  // namespace bm
