// Engine: owns the scene objects, the clocks, the frame loop and every engine service.
//
// One frame, in this fixed order (creation order within each phase):
//   1. input: fed events become this frame's input state, then the input filter (if set) may take
//      it; clocks advance; if the screen size changed, OnScreenResize of every started component
//   2. physics step on the game clock, then trigger begin / continue / end reactions
//   3. tap reactions of the object under the pointer pressed this frame
//   4. start steps of components that became active
//   5. per-frame steps of active components
//   6. due delayed calls
//   7. routines waiting for a frame or for elapsed time
//   8. render
//   9. routines waiting for the end of the frame
//  10. destruction of objects marked this frame, then a requested scene change
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/clock.h"
#include "engine/delayed_calls.h"
#include "engine/input.h"
#include "engine/routine.h"
#include "engine/scene_object.h"

namespace bm {

class AudioMixer;
class Camera;
class Physics2D;
class Picking;
class Prefs;

// A named recipe that fills a fresh root object from data.
using Recipe = std::function<void(SceneObject& root, const nlohmann::json& data)>;
using SceneBuilder = std::function<void(Engine& engine)>;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this run (the last one constructed and still alive).
  static Engine* Current();

  Clocks time;
  Input input;
  Physics2D& physics() { return *physics_; }
  Picking& picking() { return *picking_; }
  Scheduler& routines() { return routines_; }
  DelayedCalls& delayedCalls() { return calls_; }
  Prefs& prefs() { return *prefs_; }
  // Clip bank and playing sources; advanced once per frame, in the render phase, by the real frame time.
  AudioMixer& audio() { return *audio_; }
  void SetPrefs(std::unique_ptr<Prefs> prefs);
  // Puts another store in place and hands back the one that was there (a replay watches on a copy).
  std::unique_ptr<Prefs> SwapPrefs(std::unique_ptr<Prefs> prefs);

  // Screen size in pixels; cameras and anchoring read it.
  Vec2 screenSize{854, 480};

  // --- Objects ---
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  // Marks an object (with its children) for destruction at the end of the frame.
  void Destroy(SceneObject* object);
  // Destroys after a delay on the game clock.
  void Destroy(SceneObject* object, float delay);
  // Keeps a root object (and its children) alive across scene changes.
  void DontDestroyOnLoad(SceneObject* object);
  // The first active object with the tag, in creation order, or nullptr.
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
  // The first active object with the name, depth-first over the roots, or nullptr.
  SceneObject* Find(std::string_view name) const;
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
  size_t ObjectCount() const { return objectCount_; }

  // Objects and components made while a BuildScope lives wake up together when it ends, as a
  // template's do, so the code that makes them can set their fields first.
  class BuildScope {
   public:
    explicit BuildScope(Engine& engine) : engine_(engine) { engine_.BeginBuild(); }
    ~BuildScope() { engine_.EndBuild(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Engine& engine_;
  };

  // --- Templates ---
  // defaultData is what Instantiate passes when the caller gives none.
  void RegisterTemplate(std::string name, Recipe recipe, const nlohmann::json& defaultData);
  void RegisterTemplate(std::string name, Recipe recipe);
  bool HasTemplate(std::string_view name) const;
  // Builds a fresh copy of a template; nullptr (with a log line) for an unknown name.
  SceneObject* Instantiate(std::string_view name, Vec3 position = {}, float angle = 0,
                           SceneObject* parent = nullptr, const nlohmann::json* data = nullptr);
  // Builds a copy of a live object from the template and data it was built from.
  SceneObject* InstantiateCopy(const SceneObject& original, Vec3 position, float angle, SceneObject* parent = nullptr);

  // --- Scenes ---
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Loads at the end of the frame; unknown names are refused with a log line.
  void LoadScene(std::string_view name);
  // Loads at once (before the first frame, from the game's main).
  void LoadSceneNow(std::string_view name);
  const std::string& sceneName() const { return sceneName_; }

  // --- Frame ---
  // One frame; while a frame driver is set, the driver decides how many steps of which length a
  // frame makes (a replay steps at its own fixed rate, several steps or none per shown frame).
  void Frame(float realDeltaSeconds);
  // One step of the game's clock, input, physics, updates and drawing, whatever drives the frames.
  void Step(float realDeltaSeconds);
  std::function<void(float realDeltaSeconds)> frameDriver;
  // A step that is not shown (one of a fast replay's several steps per frame) skips the drawing.
  bool drawSteps = true;
  // Draws the current state without stepping anything (a paused replay still shows itself).
  void DrawOnly() {
    if (render_) render_();
  }
  void SetRenderCallback(std::function<void()> render) { render_ = std::move(render); }
  // Sees each step's input as fed, before any filter takes it (a battle's recorder).
  std::function<void(const Input&)> inputRecorder;
  // Sees each frame's input before anything else (a full-screen card on top takes it with Swallow).
  std::function<void(Input&)> inputFilter;
  // The application went to the background (true) or came back (false).
  void SetApplicationPaused(bool paused);

  // --- Cameras ---
  // Enabled cameras by depth (lowest first), ties in creation order.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  // The first camera whose object is tagged "MainCamera", else the first camera.
  Camera* mainCamera() const;
  void AddCamera(Camera& camera);
  void RemoveCamera(Camera& camera);

  // --- Hooks for SceneObject and Component ---
  void OnActiveChanged(SceneObject& object, bool nowActive);
  void OnComponentAttached(Component& component);
  void OnTagChanged(SceneObject& object, const std::string& oldTag);
  void OnSteppingChanged(Component& component);
  bool IsBuilding() const { return building_ > 0; }
  // Components in the frame's update list: active, started, and with a per-frame step.
  size_t SteppingComponentCount() const { return updates_.size(); }

 private:
  friend class SceneObject;
  std::unique_ptr<SceneObject> TakeOwnership(SceneObject& object);
  // Where TakeOwnership last took an object out: the list (only compared, never followed) and index.
  const void* takeHintList_ = nullptr;
  size_t takeHintIndex_ = 0;
  void GiveOwnership(std::unique_ptr<SceneObject> object, SceneObject* parent);
  void ActivateTree(SceneObject& object);
  void ActivateComponent(Component& c);
  void CompactLists();
  void BeginBuild();
  void EndBuild();
  void RunStarts();
  void RunUpdates();
  void DispatchTaps();
  void DestroyMarked();
  void RetireTree(SceneObject& object);
  void PurgeRetiredTags();
  void AddBuildRoot(SceneObject& object);
  void ApplySceneChange();
  void SortCameras();

  static Engine* current_;
  std::unique_ptr<Physics2D> physics_;
  std::unique_ptr<Picking> picking_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<AudioMixer> audio_;
  Scheduler routines_;
  DelayedCalls calls_;

  std::vector<std::unique_ptr<SceneObject>> roots_;
  Vec2 laidOutScreen_{0, 0};  // the screen size the started components laid themselves out for
  void LayOutAgainIfResized();
  size_t objectCount_ = 0;
  uint64_t nextObjectId_ = 1;
  uint64_t nextComponentSeq_ = 1;
  std::unordered_map<std::string, std::vector<SceneObject*>> tagIndex_;  // each list in id order
  bool tagsToPurge_ = false;  // retired objects wait in the tag lists for PurgeRetiredTags

  std::vector<Component*> updates_;  // sorted by sequence
  bool updatesDirty_ = false;
  std::vector<Component*> pendingStart_;
  std::vector<Ref<SceneObject>> destroyQueue_;

  struct Template {
    std::shared_ptr<const Recipe> recipe;
    std::shared_ptr<const nlohmann::json> defaultData;
  };
  SceneObject* Build(std::string_view name, const Template& t, std::shared_ptr<const nlohmann::json> data,
                     Vec3 position, float angle, SceneObject* parent);
  std::map<std::string, Template, std::less<>> templates_;
  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::string sceneName_;
  std::string pendingScene_;
  int building_ = 0;
  std::vector<Ref<SceneObject>> buildRoots_;

  std::vector<Camera*> cameras_;
  std::function<void()> render_;
  bool driving_ = false;  // inside the frame driver: its steps are plain steps
};

}  // namespace bm
