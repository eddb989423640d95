// Engine: object ownership, lifecycle bookkeeping, templates, scenes and the frame loop.
//
// Sections: construction | objects | activity and lifecycle | templates | scenes |
//           frame loop | destruction | cameras
#include "engine/engine.h"

#include <algorithm>
#include <iterator>
#include <cassert>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/physics2d.h"
#include "engine/picking.h"
#include "engine/prefs.h"

namespace bm {

Engine* Engine::current_ = nullptr;

namespace {
// A long stall (a window drag, a debugger) never moves the game clock more than this per frame.
constexpr float kMaxGameDelta = 1.0f / 3.0f;

bool BySequence(const Component* a, const Component* b) { return a->sequence() < b->sequence(); }
}  // namespace

// ---------------------------------------------------------------- construction

Engine::Engine()
    : physics_(std::make_unique<Physics2D>()),
      picking_(std::make_unique<Picking>()),
      prefs_(std::make_unique<Prefs>()),
      audio_(std::make_unique<AudioMixer>()),
      routines_(time),
      calls_(time) {
  // The engine constructed last becomes the current one; the destructor clears the pointer only if
  // it still refers to this engine.
  current_ = this;
}

Engine::~Engine() {
  // Retire every object while the services still exist, so components can reach them.
  for (auto& r : roots_) destroyQueue_.push_back(r.get());
  DestroyMarked();
  // Frees whatever is still in the list, such as an object that an OnDestroy created during the
  // teardown.
  roots_.clear();
  if (current_ == this) current_ = nullptr;
}

Engine* Engine::Current() { return current_; }

void Engine::SetPrefs(std::unique_ptr<Prefs> prefs) {
  // A null argument keeps the present store, so prefs_ is not emptied here.
  if (prefs) prefs_ = std::move(prefs);
}

std::unique_ptr<Prefs> Engine::SwapPrefs(std::unique_ptr<Prefs> prefs) {
  if (prefs) std::swap(prefs_, prefs);
  return prefs;
}

// ---------------------------------------------------------------- objects

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
  std::unique_ptr<SceneObject> obj(new SceneObject(*this, nextObjectId_++, std::move(name)));
  SceneObject* raw = obj.get();
  raw->activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
  raw->parent_ = parent;
  GiveOwnership(std::move(obj), parent);
  ++objectCount_;
  if (building_ > 0) AddBuildRoot(*raw);
  return raw;
}

void Engine::AddBuildRoot(SceneObject& object) {
  // A recipe adds several components to one object in a row: one entry wakes them all.
  if (!buildRoots_.empty() && buildRoots_.back().get() == &object) return;
  buildRoots_.push_back(&object);
}

std::unique_ptr<SceneObject> Engine::TakeOwnership(SceneObject& object) {
  auto& list = object.parent_ ? object.parent_->children_ : roots_;
  // Objects tend to leave a long list one after another (a pool handing out enemies, enemies dying
  // in the order they came): the search starts where the last one left this list, then wraps.
  const size_t n = list.size();
  const size_t start = static_cast<const void*>(&list) == takeHintList_ && takeHintIndex_ < n ? takeHintIndex_ : 0;
  size_t at = n;
  for (size_t i = start; i < n && at == n; ++i)
    if (list[i].get() == &object) at = i;
  for (size_t i = 0; i < start && at == n; ++i)
    if (list[i].get() == &object) at = i;
  assert(at != n && "object missing from its parent's children");
  std::unique_ptr<SceneObject> owned = std::move(list[at]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  takeHintList_ = &list;
  takeHintIndex_ = at;
  return owned;
}

void Engine::GiveOwnership(std::unique_ptr<SceneObject> object, SceneObject* parent) {
  object->parent_ = parent;
  auto& list = parent ? parent->children_ : roots_;
  if (list.empty()) list.reserve(3);  // as for components: malloc's smallest block holds three
  list.push_back(std::move(object));
}

void Engine::DontDestroyOnLoad(SceneObject* object) {
  if (!object) return;
  // ApplySceneChange tests persistent_ on roots only, so a child has to become a root for the flag
  // to protect it.
  if (object->parent_) object->SetParent(nullptr, true);
  object->persistent_ = true;
}

void Engine::OnTagChanged(SceneObject& object, const std::string& oldTag) {
  if (oldTag != "Untagged") {
    auto it = tagIndex_.find(oldTag);
    if (it != tagIndex_.end()) {
      auto& v = it->second;
      // The list is in id order: find the object by its id rather than comparing every entry.
      auto pos = std::lower_bound(v.begin(), v.end(), object.id(),
                                  [](const SceneObject* a, uint64_t id) { return a->id() < id; });
      if (pos != v.end() && *pos == &object)
        v.erase(pos);
      else
        v.erase(std::remove(v.begin(), v.end(), &object), v.end());
    }
  }
  if (object.tag_ != "Untagged") {
    auto& v = tagIndex_[object.tag_];
    if (v.empty() || v.back()->id() < object.id()) {
      v.push_back(&object);  // the usual case: a newly built object is the newest in its list
    } else {
      auto pos = std::lower_bound(v.begin(), v.end(), &object,
                                  [](const SceneObject* a, const SceneObject* b) { return a->id() < b->id(); });
      v.insert(pos, &object);
    }
  }
}

SceneObject* Engine::FindWithTag(std::string_view tag) const {
  auto it = tagIndex_.find(std::string(tag));
  if (it == tagIndex_.end()) return nullptr;
  for (SceneObject* o : it->second)
    if (o->activeInHierarchy() && !o->retired_) return o;
  return nullptr;
}

std::vector<SceneObject*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  auto it = tagIndex_.find(std::string(tag));
  if (it == tagIndex_.end()) return out;
  for (SceneObject* o : it->second)
    if (o->activeInHierarchy() && !o->retired_) out.push_back(o);
  return out;
}

namespace {
// Searches depth first, with a parent tested before its children. An inactive object ends the
// search of its whole branch.
SceneObject* FindActiveByName(const SceneObject& o, std::string_view name) {
  if (!o.activeInHierarchy()) return nullptr;
  if (o.name == name) return const_cast<SceneObject*>(&o);
  for (size_t i = 0; i < o.ChildCount(); ++i)
    if (SceneObject* f = FindActiveByName(*o.GetChild(i), name)) return f;
  return nullptr;
}
}  // namespace

SceneObject* Engine::Find(std::string_view name) const {
  for (const auto& r : roots_)
    if (SceneObject* f = FindActiveByName(*r, name)) return f;
  return nullptr;
}

// ---------------------------------------------------------------- activity and lifecycle

void Engine::OnComponentAttached(Component& c) {
  c.sequence_ = nextComponentSeq_++;
  if (building_ > 0) {
    AddBuildRoot(c.object());
    return;
  }
  ActivateComponent(c);
}

void Engine::OnActiveChanged(SceneObject& object, bool nowActive) {
  if (nowActive) {
    if (building_ > 0) {
      AddBuildRoot(object);
      return;
    }
    for (size_t i = 0; i < object.components_.size(); ++i) ActivateComponent(*object.components_[i]);
    return;
  }
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (!c.live_) continue;
    c.live_ = false;
    c.RefreshSteps();
    updatesDirty_ = true;
    c.OnDisable();
    routines_.StopAll(&c);
  }
}

void Engine::ActivateComponent(Component& c) {
  if (c.destroyed_ || !c.object().activeInHierarchy()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    if (c.destroyed_ || !c.object().activeInHierarchy()) return;
  }
  if (c.live_) return;
  c.live_ = true;
  c.RefreshSteps();
  c.OnEnable();
  if (!c.inPending_) {
    c.inPending_ = true;
    pendingStart_.push_back(&c);
  }
}

void Engine::ActivateTree(SceneObject& object) {
  if (!object.activeInHierarchy()) return;
  for (size_t i = 0; i < object.components_.size(); ++i) ActivateComponent(*object.components_[i]);
  for (size_t i = 0; i < object.children_.size(); ++i) ActivateTree(*object.children_[i]);
}

void Engine::BeginBuild() { ++building_; }

void Engine::EndBuild() {
  assert(building_ > 0);
  // Builds nest: when a recipe instantiates another template, the inner EndBuild only lowers the
  // count from 2 to 1, and the outermost one wakes everything.
  if (--building_ > 0) return;
  // Awake and enable only once the whole tree exists, so recipes can set fields first.
  while (!buildRoots_.empty()) {
    // The list is moved out first because an Awake may build more objects, which would change it
    // during the walk. The outer loop then picks up whatever was added.
    std::vector<Ref<SceneObject>> roots = std::move(buildRoots_);
    buildRoots_.clear();
    for (auto& r : roots)
      if (SceneObject* o = r.get()) ActivateTree(*o);
  }
}

// Switching off takes effect at once, as RunUpdates checks stepping_, though the entry stays until
// CompactLists. Switched back on before then, the component is still in updates_ and needs no
// queueing. Otherwise it goes through pendingStart_, where started_ prevents a second Start.
void Engine::OnSteppingChanged(Component& c) {
  if (!c.stepping_) {
    updatesDirty_ = true;  // leaves the list at the end of the frame
    return;
  }
  // Back in: joins the list at the next start phase, in creation order, as a freshly shown one does.
  if (c.live_ && !c.destroyed_ && !c.inUpdates_ && !c.inPending_) {
    c.inPending_ = true;
    pendingStart_.push_back(&c);
  }
}

void Engine::RunStarts() {
  while (!pendingStart_.empty()) {
    std::vector<Component*> batch = std::move(pendingStart_);
    pendingStart_.clear();
    // A battle's set-up wakes tens of thousands already in creation order: check before sorting.
    if (!std::is_sorted(batch.begin(), batch.end(), BySequence)) std::sort(batch.begin(), batch.end(), BySequence);
    size_t oldSize = updates_.size();
    for (Component* c : batch) {
      c->inPending_ = false;
      if (!c->live_ || c->destroyed_) continue;
      if (!c->started_) {
        c->started_ = true;
        c->RefreshSteps();
        c->Start();
      }
      if (c->live_ && c->hasUpdate_ && c->stepping_ && !c->inUpdates_) {
        c->inUpdates_ = true;
        updates_.push_back(c);
      }
    }
    std::inplace_merge(updates_.begin(), updates_.begin() + static_cast<std::ptrdiff_t>(oldSize), updates_.end(),
                       BySequence);
  }
}

void Engine::RunUpdates() {
  for (size_t i = 0; i < updates_.size(); ++i) {
    Component* c = updates_[i];
    if (c->steps_) c->Update();
  }
}

void Engine::CompactLists() {
  if (updatesDirty_) {
    auto gone = [](Component* c) {
      if (c->live_ && !c->destroyed_ && c->stepping_) return false;
      // Without this reset RunStarts would take the component as still listed and not add it when
      // it is shown again.
      c->inUpdates_ = false;
      return true;
    };
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), gone), updates_.end());
    updatesDirty_ = false;
  }
  // Destroyed components must leave this list before DestroyMarked frees them, or RunStarts would
  // read a dangling pointer.
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                     [](Component* c) { return c->destroyed_; }),
                      pendingStart_.end());
}

void Engine::SetApplicationPaused(bool paused) {
  // Every started, active component, in creation order (the update list holds only those that step).
  std::vector<Component*> list;
  for (const auto& root : roots_) root->GetComponentsInChildren(list, false);
  std::erase_if(list, [](const Component* c) { return !c->started_ || !c->live_ || c->destroyed_; });
  std::sort(list.begin(), list.end(), BySequence);
  // Checked again here because an earlier handler may have hidden or destroyed a component further
  // down the list.
  for (Component* c : list)
    if (c->live_ && !c->destroyed_) c->OnApplicationPause(paused);
}

// ---------------------------------------------------------------- templates

void Engine::RegisterTemplate(std::string name, Recipe recipe, const nlohmann::json& defaultData) {
  templates_[std::move(name)] =
      Template{std::make_shared<const Recipe>(std::move(recipe)), std::make_shared<const nlohmann::json>(defaultData)};
}

void Engine::RegisterTemplate(std::string name, Recipe recipe) {
  RegisterTemplate(std::move(name), std::move(recipe), nlohmann::json::object());
}

bool Engine::HasTemplate(std::string_view name) const { return templates_.find(name) != templates_.end(); }

SceneObject* Engine::Build(std::string_view name, const Template& t, std::shared_ptr<const nlohmann::json> data,
                           Vec3 position, float angle, SceneObject* parent) {
  BeginBuild();
  SceneObject* root = CreateObject(std::string(name), parent);
  root->templateName_ = std::string(name);
  root->templateData_ = std::move(data);
  // Held, not copied: the registry may change during the recipe, and a copy would copy its captures.
  const std::shared_ptr<const Recipe> recipe = t.recipe;
  (*recipe)(*root, *root->templateData_);
  root->SetPosition(position);
  root->SetAngle(angle);
  EndBuild();
  return root;
}

SceneObject* Engine::Instantiate(std::string_view name, Vec3 position, float angle, SceneObject* parent,
                                 const nlohmann::json* data) {
  auto it = templates_.find(name);
  if (it == templates_.end()) {
    Log::Error("No object template named '" + std::string(name) + "'");
    return nullptr;
  }
  // Data from the caller replaces the default as a whole, with no merging. It is copied, so the
  // caller's JSON need not outlive the call.
  auto d = data ? std::make_shared<const nlohmann::json>(*data) : it->second.defaultData;
  return Build(name, it->second, std::move(d), position, angle, parent);
}

// Runs the template again with the original's data instead of cloning: apart from the name,
// changes made to the original since it was built are not carried over.
SceneObject* Engine::InstantiateCopy(const SceneObject& original, Vec3 position, float angle, SceneObject* parent) {
  auto it = templates_.find(original.templateName_);
  if (it == templates_.end()) {
    Log::Error("Cannot copy '" + original.name + "': it was not built from a template");
    return nullptr;
  }
  SceneObject* copy = Build(original.templateName_, it->second, original.templateData_, position, angle, parent);
  copy->name = original.name;
  return copy;
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool Engine::HasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

void Engine::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Log::Error("No scene named '" + std::string(name) + "'");
    return;
  }
  // Only records the request, which Frame applies as its last step. With several requests in one
  // frame the last valid name wins.
  pendingScene_ = std::string(name);
}

// The old scene's objects are freed before this returns, so pointers to them must not be used
// afterwards.
void Engine::LoadSceneNow(std::string_view name) {
  LoadScene(name);
  ApplySceneChange();
}

void Engine::ApplySceneChange() {
  if (pendingScene_.empty()) return;
  std::string name = std::move(pendingScene_);
  pendingScene_.clear();
  for (auto& r : roots_)
    if (!r->persistent_) Destroy(r.get());
  // Old objects go before the builder runs, so the new scene cannot find them by name or tag.
  // Destroy above only marks, which leaves roots_ unchanged during that loop.
  DestroyMarked();
  sceneName_ = name;
  // Runs from a copy, so the builder may register scenes, even under its own name.
  SceneBuilder builder = scenes_.find(name)->second;
  BeginBuild();
  builder(*this);
  EndBuild();
}

// ---------------------------------------------------------------- frame loop

void Engine::Frame(float realDeltaSeconds) {
  if (frameDriver && !driving_) {
    driving_ = true;
    auto driver = frameDriver;  // the driver may clear itself (a replay that ends)
    driver(realDeltaSeconds);
    driving_ = false;
    return;
  }
  Step(realDeltaSeconds);
}

void Engine::Step(float realDeltaSeconds) {
  float dt = std::max(0.0f, realDeltaSeconds);
  time.timeScale = std::max(0.0f, time.timeScale);
  time.unscaledDeltaTime = dt;
  time.deltaTime = std::min(dt, kMaxGameDelta) * time.timeScale;
  time.realtimeSinceStartup += dt;
  time.time += time.deltaTime;
  ++time.frameCount;

  input.BeginFrame();
  if (inputRecorder) inputRecorder(input);
  if (inputFilter) inputFilter(input);
  LayOutAgainIfResized();
  SortCameras();
  physics_->Step(time.deltaTime);
  DispatchTaps();
  RunStarts();
  RunUpdates();
  calls_.RunDue();
  routines_.ResumeTimed();
  audio_->Advance(dt);
  if (render_ && drawSteps) render_();
  routines_.ResumeEndOfFrame();
  DestroyMarked();
  CompactLists();
  routines_.Compact();
  ApplySceneChange();
}

// Handlers run only when a usable size differs from the last usable one. Going from 800x600 to 0x0
// and back calls nothing; coming back at 1024x768 reports 800x600 as the old size. The first
// usable size is just recorded.
void Engine::LayOutAgainIfResized() {
  if (screenSize.x <= 0 || screenSize.y <= 0) return;  // a minimised window: keep the last layout
  const Vec2 before = laidOutScreen_;
  laidOutScreen_ = screenSize;
  if (before.x <= 0 || before.y <= 0 || (before.x == screenSize.x && before.y == screenSize.y)) return;
  std::vector<Component*> all;
  for (const auto& root : roots_) root->GetComponentsInChildren(all, true);
  for (Component* c : all)
    if (c->started_ && !c->destroyed_) c->OnScreenResize(before, screenSize);
}

void Engine::DispatchTaps() {
  if (!input.PointerDown()) return;
  Vec2 p = input.pointerPosition();
  // Cameras are sorted with the topmost last, so the walk goes backwards. A camera whose ray hits
  // nothing lets the tap through to the one below; the first hit ends the search.
  for (auto it = cameras_.rbegin(); it != cameras_.rend(); ++it) {
    Camera* cam = *it;
    if (!cam->ContainsScreenPoint(p)) continue;
    RaycastHit hit;
    if (!picking_->Raycast(cam->ScreenPointToRay(p), std::numeric_limits<float>::infinity(), cam->cullingMask, hit))
      continue;
    Ref<SceneObject> target(hit.object);
    // An OnTap may hide or destroy the object, so the reference and live_ are tested at every
    // step. enabled_ is not consulted: disabled components still receive taps.
    for (size_t i = 0; target && i < target->components_.size(); ++i) {
      Component& c = *target->components_[i];
      if (c.live_) c.OnTap();
    }
    return;
  }
}

// ---------------------------------------------------------------- destruction

void Engine::Destroy(SceneObject* object) {
  // The mark keeps an object from being queued twice. It stays usable until DestroyMarked runs.
  if (!object || object->markedForDestruction_) return;
  object->markedForDestruction_ = true;
  destroyQueue_.push_back(object);
}

void Engine::Destroy(SceneObject* object, float delay) {
  if (!object) return;
  Ref<SceneObject> ref(object);
  // The delay runs on the game clock, so it stands still while timeScale is 0. The call has no
  // owner, so retiring a component does not cancel it, and if the object has gone by then the null
  // from the reference is ignored.
  calls_.Add(nullptr, OperationKey{}, [this, ref] { Destroy(ref.get()); }, delay, false, 0);
}

void Engine::RetireTree(SceneObject& object) {
  object.retired_ = true;
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.destroyed_) continue;
    routines_.StopAll(&c);
    calls_.CancelAll(&c);
    c.OnDestroy();
    c.destroyed_ = true;
    routines_.StopAll(&c);  // OnDestroy may not start new ones, but be sure
    calls_.CancelAll(&c);
  }
  for (size_t i = 0; i < object.children_.size(); ++i) RetireTree(*object.children_[i]);
  if (object.tag_ != "Untagged") {
    // Leaves its tag list in one sweep after the batch (PurgeRetiredTags): a scene of 10,000 tagged
    // pool objects would otherwise search the list once per object. Hidden already, so no tag
    // search finds it meanwhile.
    object.tag_ = "Untagged";
    tagsToPurge_ = true;
  }
}

void Engine::PurgeRetiredTags() {
  if (!tagsToPurge_) return;
  tagsToPurge_ = false;
  for (auto& [tag, list] : tagIndex_) std::erase_if(list, [](const SceneObject* o) { return o->retired_; });
}

namespace {
size_t CountTree(const SceneObject& o) {
  size_t n = 1;
  for (size_t i = 0; i < o.ChildCount(); ++i) n += CountTree(*o.GetChild(i));
  return n;
}
}  // namespace

void Engine::DestroyMarked() {
  while (!destroyQueue_.empty()) {
    std::vector<Ref<SceneObject>> batch = std::move(destroyQueue_);
    destroyQueue_.clear();
    std::vector<SceneObject*> doomed;
    for (auto& r : batch) {
      SceneObject* o = r.get();
      if (!o) continue;
      o->markedForDestruction_ = true;
      bool ancestorRetired = false;
      for (SceneObject* p = o->parent_; p && !ancestorRetired; p = p->parent_) ancestorRetired = p->retired_;
      if (o->retired_ || ancestorRetired) continue;  // goes with an ancestor already being destroyed
      // Hide first (OnDisable, routines stop, bodies leave the world), then OnDestroy.
      o->activeSelf_ = false;
      o->RefreshActive(false);
      RetireTree(*o);
      doomed.push_back(o);
    }
    PurgeRetiredTags();  // before any of them is freed
    updatesDirty_ = true;
    CompactLists();
    // One pass per parent (not a search per object): tearing down a scene of 10,000 pooled roots stays linear.
    std::vector<SceneObject*> parents;
    bool fromRoots = false;
    for (SceneObject* o : doomed) {
      objectCount_ -= CountTree(*o);
      if (o->parent_)
        parents.push_back(o->parent_);
      else
        fromRoots = true;
    }
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    std::vector<std::unique_ptr<SceneObject>> graveyard;
    auto bury = [&graveyard](std::vector<std::unique_ptr<SceneObject>>& list) {
      auto keep = std::stable_partition(list.begin(), list.end(), [](const auto& c) { return !c->retired_; });
      std::move(keep, list.end(), std::back_inserter(graveyard));
      list.erase(keep, list.end());
    };
    for (SceneObject* p : parents) bury(p->children_);
    if (fromRoots) bury(roots_);
    graveyard.clear();  // components and children are freed here, after every list is consistent
  }
}

// ---------------------------------------------------------------- cameras

void Engine::AddCamera(Camera& camera) {
  if (std::find(cameras_.begin(), cameras_.end(), &camera) == cameras_.end()) cameras_.push_back(&camera);
  SortCameras();
}

void Engine::RemoveCamera(Camera& camera) { cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), &camera), cameras_.end()); }

void Engine::SortCameras() {
  std::stable_sort(cameras_.begin(), cameras_.end(), [](const Camera* a, const Camera* b) {
    // Lower depth comes first and is drawn first. At equal depth the camera created later lies on
    // top and is asked first for taps.
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->sequence() < b->sequence();
  });
}

Camera* Engine::mainCamera() const {
  // Among several tagged cameras the one with the lowest depth wins; without a tagged one, the
  // lowest camera of all is used, or null if there is none.
  for (Camera* c : cameras_)
    if (c->object().CompareTag("MainCamera")) return c;
  return cameras_.empty() ? nullptr : cameras_.front();
}

}  // namespace bm
