// SceneObject: a named, tagged, layered object with a 2D transform (z angle), children and components.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/component.h"
#include "engine/math.h"

namespace bm {

class Engine;

class SceneObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  // Local transform, relative to the parent. A write that changes a value (bit for bit) marks the
  // world transforms cached below it stale.
  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 v) {
    if (SameBits(v, localPosition_)) return;
    localPosition_ = v;
    Invalidate(kPositionStale | kPlainStale);
  }
  float localAngle() const { return localAngle_; }  // z rotation in degrees, counter-clockwise
  void SetLocalAngle(float degrees) {
    if (std::bit_cast<uint32_t>(degrees) == std::bit_cast<uint32_t>(localAngle_)) return;
    localAngle_ = degrees;
    Invalidate(kAngleStale | kPlainStale);
  }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) {
    if (SameBits(s, localScale_)) return;
    localScale_ = s;
    Invalidate(kPlainStale);  // the scale itself is not cached
  }

 private:
  // Kept first, with the kept turn, the cached world pose, the activity flags and the parent link:
  // what every world read and write touches, on as few cache lines as possible.
  Vec3 localPosition_;
  float localAngle_ = 0;
  Vec3 localScale_{1, 1, 1};
  struct Turn {
    uint32_t degreesBits = 0;  // the angle the pair below belongs to, bit for bit (0 and -0 differ)
    float cos = 1, sin = 0;
  };
  mutable Turn turn_, oppositeTurn_;
  // The world position and angle as position() and angle() last computed them, and plainLevels_,
  // each valid while its stale bit is clear. kBelowStale: every object below is stale in everything
  // (and has kBelowStale itself), so a write here need not visit them.
  static constexpr uint8_t kPositionStale = 1, kAngleStale = 2, kPlainStale = 4, kBelowStale = 8, kAllStale = 15;
  mutable uint8_t stale_ = kAllStale;
  // 0: this object or one above has an offset, a turn or a scale; else this object and all above are
  // plain: 1 when it is a root, 2 when there are two levels or more.
  mutable uint8_t plainLevels_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  mutable float worldAngle_ = 0;
  mutable Vec3 worldPosition_;
  SceneObject* parent_ = nullptr;
  Engine* engine_;  // next to the block above: components reach their engine through it

  static bool SameBits(Vec3 a, Vec3 b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
  }
  // After a local change: this object's own stale bits, and everything below unless already stale.
  void Invalidate(uint8_t own) {
    stale_ |= own;
    if (!(stale_ & kBelowStale)) MarkBelowStale();
  }
  void MarkBelowStale() const;
  void MarkSubtreeStale() const;
  // A cached value became fresh here: the parents' kBelowStale no longer holds.
  void ClearBelowStaleAbove() const;
  Vec3 ComputePosition() const;
  float ComputeAngle() const;
  uint8_t PlainLevels() const {
    if (!(stale_ & kPlainStale)) return plainLevels_;
    return ComputePlainLevels();
  }
  uint8_t ComputePlainLevels() const;

 public:
  std::string name;

  Engine& engine() const { return *engine_; }
  uint64_t id() const { return id_; }

  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  int layer() const { return layer_; }
  void SetLayer(int layer);  // 0 to 31
  bool CompareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool IsMarkedForDestruction() const { return markedForDestruction_; }

  // Hierarchy.
  SceneObject* parent() const { return parent_; }
  size_t ChildCount() const { return children_.size(); }
  SceneObject* GetChild(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  // A direct child by name, or a path of names separated by '/'; nullptr when absent.
  SceneObject* Find(std::string_view path) const;
  // Moves this object under newParent (nullptr: a root); keeps the world pose unless told otherwise.
  void SetParent(SceneObject* newParent, bool worldPositionStays = true);
  size_t SiblingIndex() const;
  bool IsChildOf(const SceneObject& ancestor) const;
  SceneObject* Root();

  // World transform. Position and angle are cached until a local write above or here, or a
  // re-parenting, marks them stale; a stale read computes them through the parents as ever.
  Vec3 position() const { return stale_ & kPositionStale ? ComputePosition() : worldPosition_; }
  void SetPosition(Vec3 world);
  float angle() const { return stale_ & kAngleStale ? ComputeAngle() : worldAngle_; }
  void SetAngle(float worldDegrees);
  Vec3 lossyScale() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent: T must derive from Component");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    owned->hasUpdate_ = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;  // an override names T or a base
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // Depth-first, this object first; hidden objects are skipped unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& ch : children_)
      if (T* t = ch->template GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const auto& ch : children_) ch->GetComponentsInChildren(out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // The template this object was built from and its data; copies reuse them.
  const std::string& templateName() const { return templateName_; }
  const nlohmann::json* templateData() const { return templateData_.get(); }
  const std::shared_ptr<const void>& aliveToken() const { return alive_; }

 private:
  friend class Engine;
  SceneObject(Engine& engine, uint64_t id, std::string name);
  void Attach(std::unique_ptr<Component> component);
  void RefreshActive(bool parentActive);
  // v turned by localAngle_ (or by its opposite), with the cosine and sine kept until the angle changes:
  // the same numbers Rotate gives, without a sine and cosine per level on every transform read.
  Vec2 TurnByLocalAngle(Vec2 v, bool opposite) const;
  // No offset, no turn, unit scale.
  bool IsIdentityLocal() const;
  // A point from this object's space into its parent's, and back.
  Vec3 ToParent(Vec3 v) const;
  Vec3 FromParent(Vec3 v) const;

  uint64_t id_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool markedForDestruction_ = false;
  bool persistent_ = false;
  bool retired_ = false;  // being destroyed this frame
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::string templateName_;
  std::shared_ptr<const nlohmann::json> templateData_;
  std::shared_ptr<const void> alive_;
};

// A weak reference to a scene object or a component: empty once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* p) : ptr_(p) {  // NOLINT: implicit on purpose, like a pointer
    if (p) alive_ = Token(p);
  }
  T* get() const { return alive_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  void Reset() { *this = Ref(); }

 private:
  static std::weak_ptr<const void> Token(T* p) {
    if constexpr (std::is_base_of_v<SceneObject, T>)
      return p->aliveToken();
    else
      return p->object().aliveToken();
  }
  T* ptr_ = nullptr;
  std::weak_ptr<const void> alive_;
};

}  // namespace bm
