// Scene objects: hierarchy, world transform, activity and components.
#include "engine/scene_object.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/physics2d.h"

namespace bm {

SceneObject::SceneObject(Engine& engine, uint64_t id, std::string n)
    : engine_(&engine), name(std::move(n)), id_(id), alive_(std::make_shared<int>(0)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  // The engine is told after tag_ holds the new value, so the old one is kept to pass along.
  std::string old = std::move(tag_);
  tag_ = std::move(tag);
  engine_->OnTagChanged(*this, old);
}

void SceneObject::SetLayer(int layer) {
  assert(layer >= 0 && layer < 32 && "SetLayer: layers are 0 to 31");
  // Repeats the assert's range test, so a build without asserts ignores a bad layer.
  if (layer < 0 || layer >= 32 || layer == layer_) return;
  layer_ = layer;
  engine_->physics().OnLayerChanged(*this);
}

void SceneObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  activeSelf_ = active;
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::RefreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  // Stops the walk where nothing changes: a child hidden by its own flag keeps its whole subtree
  // untouched when the parent is shown.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (now) {
    engine_->OnActiveChanged(*this, true);
    // An object is announced before its children when shown and after them when hidden. The flag
    // is read anew for each child because a callback may have hidden this object again, and the
    // index loop tolerates children added meanwhile.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(activeInHierarchy_);
  } else {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(false);
    engine_->OnActiveChanged(*this, false);
  }
}

// Takes one name per step: "a/b" looks for "a" among the children, then "b" under it. The first
// child of a given name wins, with no return to a later namesake if the rest of the path fails. An
// empty path gives nullptr, not this object.
SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty() && at) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (const auto& c : at->children_)
      if (c->name == part) {
        next = c.get();
        break;
      }
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(at == this ? nullptr : at);
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  assert((!newParent || !newParent->IsChildOf(*this)) && "SetParent: an object cannot go under its own child");
  if (newParent && (newParent == this || newParent->IsChildOf(*this))) return;
  Vec3 worldPos = position();
  float worldAngle = angle();
  Vec3 worldScale = lossyScale();

  std::unique_ptr<SceneObject> self = engine_->TakeOwnership(*this);
  parent_ = newParent;
  engine_->GiveOwnership(std::move(self), newParent);
  MarkSubtreeStale();  // new parents above: nothing cached here or below holds

  if (worldPositionStays) {
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    localAngle_ = worldAngle - (parent_ ? parent_->angle() : 0);
    localScale_ = {ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                   ps.z != 0 ? worldScale.z / ps.z : worldScale.z};
    SetPosition(worldPos);
  }
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

size_t SceneObject::SiblingIndex() const {
  if (!parent_) return 0;
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return i;
  return 0;
}

// An object is not its own child, which is why SetParent tests for that case separately.
bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
  for (const SceneObject* p = parent_; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

SceneObject* SceneObject::Root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

Vec2 SceneObject::TurnByLocalAngle(Vec2 v, bool opposite) const {
  const float degrees = opposite ? -localAngle_ : localAngle_;
  Turn& t = opposite ? oppositeTurn_ : turn_;
  const uint32_t bits = std::bit_cast<uint32_t>(degrees);
  if (bits != t.degreesBits) {
    const float r = degrees * kDeg2Rad;  // as Rotate does it
    t = {bits, std::cos(r), std::sin(r)};
  }
  return {v.x * t.cos - v.y * t.sin, v.x * t.sin + v.y * t.cos};
}

bool SceneObject::IsIdentityLocal() const {
  // Compared as bits: -0 would not give the same sums as +0, and integer tests are cheaper.
  constexpr uint32_t kOne = std::bit_cast<uint32_t>(1.0f);
  const uint32_t zero = std::bit_cast<uint32_t>(localPosition_.x) | std::bit_cast<uint32_t>(localPosition_.y) |
                        std::bit_cast<uint32_t>(localPosition_.z) | std::bit_cast<uint32_t>(localAngle_);
  const uint32_t one = (std::bit_cast<uint32_t>(localScale_.x) ^ kOne) | (std::bit_cast<uint32_t>(localScale_.y) ^ kOne) |
                       (std::bit_cast<uint32_t>(localScale_.z) ^ kOne);
  return (zero | one) == 0;
}

Vec3 SceneObject::ToParent(Vec3 v) const {
  Vec2 p = TurnByLocalAngle({v.x * localScale_.x, v.y * localScale_.y}, false);
  return {p.x + localPosition_.x, p.y + localPosition_.y, v.z * localScale_.z + localPosition_.z};
}

// An identity level (the holders most objects sit under) keeps only the terms of the full sums that
// can still change a float, a zero's sign or a NaN from an infinity: the same numbers without the
// three divisions. Its opposite turn, of -0 degrees, is cos 1, sin -0.
Vec3 SceneObject::FromParent(Vec3 v) const {
  if (IsIdentityLocal()) return {v.x - v.y * -0.0f, v.x * -0.0f + v.y, v.z};
  Vec2 p = TurnByLocalAngle({v.x - localPosition_.x, v.y - localPosition_.y}, true);
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(p.x, localScale_.x), div(p.y, localScale_.y), div(v.z - localPosition_.z, localScale_.z)};
}

uint8_t SceneObject::ComputePlainLevels() const {
  plainLevels_ = !IsIdentityLocal() ? 0 : !parent_ ? 1 : parent_->PlainLevels() ? 2 : 0;
  stale_ &= static_cast<uint8_t>(~kPlainStale);
  ClearBelowStaleAbove();
  return plainLevels_;
}

namespace {
// A plain level's steps, to and from its parent: ToParent and FromParent with no offset, no turn and
// unit scale. They change no finite number but a zero's sign, and repeat: two levels of a plain chain
// give what one gives (to the parent) or what two give (from it), however long the chain is.
Vec3 ToPlainParent(Vec3 v) {
  return {(v.x * 1.0f) * 1.0f - (v.y * 1.0f) * 0.0f + 0.0f, (v.x * 1.0f) * 0.0f + (v.y * 1.0f) * 1.0f + 0.0f,
          v.z * 1.0f + 0.0f};
}
Vec3 FromPlainParent(Vec3 v) { return {v.x - v.y * -0.0f, v.x * -0.0f + v.y, v.z}; }
// An infinity turns a zero product into a NaN, so only finite points take the short way.
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

// A loop up the parents rather than a call per level: the same steps in the same order. A plain chain
// at the top takes one step.
Vec3 SceneObject::TransformPoint(Vec3 local) const {
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (o->PlainLevels() && Finite(local)) return ToPlainParent(local);
    local = o->ToParent(local);
  }
  return local;
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
  // The root's step comes first: the chain is gathered, then walked down (a deep one recursively).
  // A plain chain at the top takes one or two steps.
  constexpr int kShallow = 16;
  const SceneObject* chain[kShallow];
  int n = 0;
  const bool finite = Finite(world);
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (finite) {
      if (const uint8_t plain = o->PlainLevels()) {
        world = FromPlainParent(world);
        if (plain > 1) world = FromPlainParent(world);
        break;
      }
    }
    if (n == kShallow) return FromParent(parent_->InverseTransformPoint(world));
    chain[n++] = o;
  }
  while (n > 0) world = chain[--n]->FromParent(world);
  return world;
}

// The uncached sums, as they always were: each level's own steps, never a composed matrix.
Vec3 SceneObject::ComputePosition() const {
  worldPosition_ = parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
  stale_ &= static_cast<uint8_t>(~kPositionStale);
  ClearBelowStaleAbove();
  return worldPosition_;
}

void SceneObject::SetPosition(Vec3 world) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world); }

// The parent's angle is the same sum whether cached or not.
float SceneObject::ComputeAngle() const {
  worldAngle_ = localAngle_ + (parent_ ? parent_->angle() : 0);
  stale_ &= static_cast<uint8_t>(~kAngleStale);
  ClearBelowStaleAbove();
  return worldAngle_;
}

void SceneObject::SetAngle(float worldDegrees) { SetLocalAngle(worldDegrees - (parent_ ? parent_->angle() : 0)); }

void SceneObject::MarkBelowStale() const {
  stale_ |= kBelowStale;
  for (const auto& c : children_) c->MarkSubtreeStale();
}

void SceneObject::MarkSubtreeStale() const {
  if (stale_ == kAllStale) return;  // and so is everything below
  stale_ = kAllStale;
  for (const auto& c : children_) c->MarkSubtreeStale();
}

// A parent without kBelowStale has no ancestor with it: that one would have set it here too.
void SceneObject::ClearBelowStaleAbove() const {
  for (const SceneObject* p = parent_; p && (p->stale_ & kBelowStale); p = p->parent_)
    p->stale_ &= static_cast<uint8_t>(~kBelowStale);
}

Vec3 SceneObject::lossyScale() const {
  Vec3 s = localScale_;
  for (const SceneObject* p = parent_; p; p = p->parent_) s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
  return s;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
  component->object_ = this;
  // Three pointers fill malloc's smallest block anyway, and spare the usual 1-2-4 regrowth.
  if (components_.empty()) components_.reserve(3);
  components_.push_back(std::move(component));
  engine_->OnComponentAttached(*components_.back());
}

}  // namespace bm
