// 2D physics over Box2D: one world, a body per object with colliders, pose sync, queries and trigger dispatch.
#include "engine/physics2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

namespace {

// Degenerate shapes would upset Box2D; nothing in the game is smaller than this.
constexpr float kMinExtent = 0.001f;

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

b2BodyType TypeFor(const Rigidbody2D* rb) {
  if (!rb) return b2_staticBody;
  switch (rb->bodyType) {
    case BodyType::Dynamic: return b2_dynamicBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Static: break;
  }
  return b2_staticBody;
}

// Collects fixtures on a mask that overlap a circle exactly (the tree only knows fat boxes).
class CircleQuery : public b2QueryCallback {
 public:
  CircleQuery(Vec2 center, float radius, LayerMask mask, std::vector<Collider2D*>& out) : mask_(mask), out_(out) {
    circle_.m_p.Set(center.x, center.y);
    circle_.m_radius = std::max(radius, 0.0f);
    xf_.SetIdentity();
  }
  b2AABB Bounds() const {
    b2AABB box;
    b2Vec2 r(circle_.m_radius, circle_.m_radius);
    box.lowerBound = circle_.m_p - r;
    box.upperBound = circle_.m_p + r;
    return box;
  }
  bool ReportFixture(b2Fixture* f) override {
    Collider2D* c = ColliderOf(f);
    if ((mask_ & Layers::MaskOf(c->object().layer())) == 0) return true;
    if (b2TestOverlap(&circle_, 0, f->GetShape(), 0, xf_, f->GetBody()->GetTransform())) out_.push_back(c);
    return true;
  }

 private:
  b2CircleShape circle_;
  b2Transform xf_;
  LayerMask mask_;
  std::vector<Collider2D*>& out_;
};

}  // namespace

// The world is its own contact listener (records touching pairs) and contact filter (layer matrix;
// Box2D's own filter bits are 16 wide, too narrow for 32 layers).
struct Physics2D::Impl : public b2ContactListener, public b2ContactFilter {
  struct BodyRec {
    SceneObject* object = nullptr;
    b2Body* body = nullptr;       // built on the next flush
    Rigidbody2D* rb = nullptr;    // the object's first Rigidbody2D, read when the body is built
    int colliders = 0;            // colliders of the object in the world, built or waiting
    Vec2 pos;                     // object pose the body was last placed at
    float angle = 0;
  };
  // Colliders of a touching pair, lower sequence first.
  using PairKey = std::pair<uint64_t, uint64_t>;
  struct Pair {
    Ref<SceneObject> a, b;
    bool touching = false;     // Box2D says so now
    bool wasTouching = false;  // as of the last dispatch
    bool removedA = false, removedB = false;  // that side left the world while touching
  };
  enum class Kind { Enter, Stay, Exit };
  struct Event {
    Kind kind;
    Ref<SceneObject> a, b;
    bool toA, toB;
  };

  Impl() : world(b2Vec2(0, 0)) {
    world.SetContactListener(this);
    world.SetContactFilter(this);
    world.SetAllowSleeping(false);       // bodies are moved by SetTransform, which does not wake them
    world.SetContinuousPhysics(false);   // nothing relies on solid collision response
    layerMasks.fill(kAllLayers);
  }

  static PairKey KeyOf(const Collider2D& x, const Collider2D& y) {
    return x.sequence() < y.sequence() ? PairKey{x.sequence(), y.sequence()} : PairKey{y.sequence(), x.sequence()};
  }

  // --- b2ContactFilter
  bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
    int la = ColliderOf(fa)->object().layer();
    int lb = ColliderOf(fb)->object().layer();
    return (layerMasks[static_cast<size_t>(la)] & Layers::MaskOf(lb)) != 0;
  }

  // --- b2ContactListener (EndContact also comes from DestroyFixture and SetType, outside the step)
  void BeginContact(b2Contact* contact) override {
    Collider2D* x = ColliderOf(contact->GetFixtureA());
    Collider2D* y = ColliderOf(contact->GetFixtureB());
    PairKey key = KeyOf(*x, *y);
    Pair& p = pairs[key];
    if (x->sequence() > y->sequence()) std::swap(x, y);
    p.a = &x->object();
    p.b = &y->object();
    p.touching = true;
    p.removedA = p.removedB = false;
  }
  void EndContact(b2Contact* contact) override {
    const Collider2D* x = ColliderOf(contact->GetFixtureA());
    const Collider2D* y = ColliderOf(contact->GetFixtureB());
    auto it = pairs.find(KeyOf(*x, *y));
    if (it == pairs.end()) return;
    Pair& p = it->second;
    p.touching = false;
    if (removing) {
      if (removing->sequence() == it->first.first) p.removedA = true;
      if (removing->sequence() == it->first.second) p.removedB = true;
    }
  }

  BodyRec* Find(const SceneObject& object) {
    auto it = index.find(&object);
    return it == index.end() ? nullptr : &records[it->second];
  }

  // Forces a contact search at the start of the next step (Box2D otherwise waits one step).
  static void Touch(b2Body* body) { body->SetTransform(body->GetPosition(), body->GetAngle()); }

  void BuildBody(BodyRec& r) {
    r.rb = r.object->GetComponent<Rigidbody2D>();
    Vec3 p = r.object->position();
    r.pos = p.xy();
    r.angle = r.object->angle();
    b2BodyDef def;
    def.type = TypeFor(r.rb);
    def.position.Set(p.x, p.y);
    def.angle = r.angle * kDeg2Rad;
    def.fixedRotation = true;  // the object's angle drives the body, never the reverse
    def.userData.pointer = reinterpret_cast<uintptr_t>(r.object);
    if (r.rb) {
      def.linearVelocity.Set(r.rb->velocity_.x, r.rb->velocity_.y);
      def.linearDamping = r.rb->linearDamping;
      def.gravityScale = r.rb->gravityScale;
    }
    r.body = world.CreateBody(&def);
  }

  // Density stays 0: Box2D then gives dynamic bodies unit mass centred on the body origin, so a
  // body at rest reports back exactly the position it was given.
  static void BuildFixture(BodyRec& r, Collider2D& c) {
    Vec3 s = c.object().lossyScale();
    float sx = std::fabs(s.x), sy = std::fabs(s.y);
    b2Vec2 center(c.offset.x * s.x, c.offset.y * s.y);
    b2CircleShape circle;
    b2PolygonShape box;
    b2FixtureDef def;
    if (c.shape == Collider2D::Shape::Circle) {
      circle.m_p = center;
      circle.m_radius = std::max(std::fabs(c.radius) * std::max(sx, sy), kMinExtent);
      def.shape = &circle;
    } else {
      box.SetAsBox(std::max(std::fabs(c.size.x) * sx * 0.5f, kMinExtent),
                   std::max(std::fabs(c.size.y) * sy * 0.5f, kMinExtent), center, 0);
      def.shape = &box;
    }
    def.isSensor = c.isTrigger;
    def.density = 0;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    c.fixture_ = r.body->CreateFixture(&def);
  }

  // Builds bodies and fixtures for colliders added since the last flush.
  void Flush() {
    for (Collider2D* c : pending) {
      BodyRec* r = Find(c->object());
      if (!r) continue;
      if (!r->body) BuildBody(*r);
      BuildFixture(*r, *c);
    }
    pending.clear();
  }

  void SyncPose(BodyRec& r) {
    Vec3 p = r.object->position();
    float a = r.object->angle();
    if (p.x == r.pos.x && p.y == r.pos.y && a == r.angle) return;
    r.body->SetTransform(b2Vec2(p.x, p.y), a * kDeg2Rad);
    r.pos = p.xy();
    r.angle = a;
  }

  // New colliders enter the world before a query; moved objects only with autoSyncTransforms
  // (otherwise at the next step), since a full sync costs more than the query itself.
  void Prepare() {
    Flush();
    if (autoSync) SyncAll();
  }
  void SyncAll() {
    for (BodyRec& r : records) SyncPose(r);
  }
  bool autoSync = false;

  void Collect(Vec2 center, float radius, LayerMask mask, std::vector<Collider2D*>& out) {
    Prepare();
    CircleQuery query(center, radius, mask, out);
    world.QueryAABB(&query, query.Bounds());
  }

  static void Deliver(Kind kind, const Ref<SceneObject>& self, const Ref<SceneObject>& other) {
    for (size_t i = 0;; ++i) {
      SceneObject* s = self.get();
      SceneObject* o = other.get();
      // Re-checked per call: an earlier callback may have hidden or destroyed either object.
      if (!s || !o || !s->activeInHierarchy() || i >= s->components().size()) return;
      Component& c = *s->components()[i];
      switch (kind) {
        case Kind::Enter: c.OnTriggerEnter2D(*o); break;
        case Kind::Stay: c.OnTriggerStay2D(*o); break;
        case Kind::Exit: c.OnTriggerExit2D(*o); break;
      }
    }
  }

  // Compares touching pairs with the last dispatch and reports, in pair order.
  void Dispatch() {
    std::vector<Event> batch;
    batch.swap(events);
    batch.clear();
    for (auto it = pairs.begin(); it != pairs.end();) {
      Pair& p = it->second;
      if (p.touching) {
        batch.push_back({p.wasTouching ? Kind::Stay : Kind::Enter, p.a, p.b, true, true});
        p.wasTouching = true;
        ++it;
        continue;
      }
      if (p.wasTouching) batch.push_back({Kind::Exit, p.a, p.b, !p.removedA, !p.removedB});
      it = pairs.erase(it);
    }
    for (const Event& e : batch) {
      if (e.toA) Deliver(e.kind, e.a, e.b);
      if (e.toB) Deliver(e.kind, e.b, e.a);
    }
    batch.clear();
    events.swap(batch);  // keep the capacity for the next step
  }

  void RefilterAll() {
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
    if (b2Body* b = world.GetBodyList()) Touch(b);
  }

  b2World world;
  std::vector<BodyRec> records;
  std::unordered_map<const SceneObject*, uint32_t> index;  // object -> records slot
  std::vector<Collider2D*> pending;
  std::map<PairKey, Pair> pairs;
  std::vector<Event> events;
  std::vector<Collider2D*> hits;
  std::array<LayerMask, 32> layerMasks{};
  const Collider2D* removing = nullptr;  // whose fixture is being destroyed by Remove
};

Physics2D::Physics2D() : impl_(std::make_unique<Impl>()) {}
Physics2D::~Physics2D() = default;

// ---------------------------------------------------------------- queries

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 center, float radius, LayerMask mask) const {
  std::vector<Collider2D*> out;
  impl_->Collect(center, radius, mask, out);
  std::sort(out.begin(), out.end(), [](const Collider2D* a, const Collider2D* b) { return a->sequence() < b->sequence(); });
  return out;
}

Collider2D* Physics2D::OverlapCircle(Vec2 center, float radius, LayerMask mask) const {
  std::vector<Collider2D*>& hits = impl_->hits;
  hits.clear();
  impl_->Collect(center, radius, mask, hits);
  auto first = std::min_element(hits.begin(), hits.end(),
                                [](const Collider2D* a, const Collider2D* b) { return a->sequence() < b->sequence(); });
  return first == hits.end() ? nullptr : *first;
}

bool Physics2D::OverlapPoint(const Collider2D& collider, Vec2 worldPoint) const {
  if (!collider.inWorld_) return false;
  impl_->Flush();
  Impl::BodyRec* r = impl_->Find(collider.object());
  if (!r || !collider.fixture_) return false;
  impl_->SyncPose(*r);
  return static_cast<const b2Fixture*>(collider.fixture_)->TestPoint(b2Vec2(worldPoint.x, worldPoint.y));
}

// ---------------------------------------------------------------- layers

void Physics2D::SetLayerCollision(int layerA, int layerB, bool collide) {
  if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32) return;
  auto& masks = impl_->layerMasks;
  auto a = static_cast<size_t>(layerA), b = static_cast<size_t>(layerB);
  if (collide) {
    masks[a] |= Layers::MaskOf(layerB);
    masks[b] |= Layers::MaskOf(layerA);
  } else {
    masks[a] &= ~Layers::MaskOf(layerB);
    masks[b] &= ~Layers::MaskOf(layerA);
  }
  impl_->RefilterAll();
}

bool Physics2D::GetLayerCollision(int layerA, int layerB) const {
  if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32) return false;
  return (impl_->layerMasks[static_cast<size_t>(layerA)] & Layers::MaskOf(layerB)) != 0;
}

void Physics2D::OnLayerChanged(SceneObject& object) {
  Impl::BodyRec* r = impl_->Find(object);
  if (!r || !r->body) return;  // colliders still waiting are filtered when built
  for (b2Fixture* f = r->body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
  Impl::Touch(r->body);
}

void Physics2D::SyncTransforms() {
  impl_->Flush();
  impl_->SyncAll();
}

void Physics2D::SetAutoSyncTransforms(bool on) { impl_->autoSync = on; }

size_t Physics2D::BodyCount() const {
  impl_->Flush();
  return static_cast<size_t>(impl_->world.GetBodyCount());
}

// ---------------------------------------------------------------- step

// Only triggers matter to the game, so the step moves bodies itself (velocity with Box2D's
// damping rule) and asks Box2D's contact manager for overlaps. Box2D's island solver, which
// would only push solid shapes apart, is skipped: it cost more than the whole rest of a frame.
void Physics2D::Step(float dt) {
  if (!(dt > 0)) return;  // paused game clock: nothing moves, nothing is reported
  Impl& m = *impl_;
  m.Flush();
  for (Impl::BodyRec& r : m.records) {
    m.SyncPose(r);
    if (!r.rb || r.body->GetType() == b2_staticBody) continue;
    Vec2& v = r.rb->velocity_;
    if (r.rb->linearDamping > 0) v = v * (1.0f / (1.0f + dt * r.rb->linearDamping));
    if (v.x == 0 && v.y == 0) continue;
    Vec3 now = r.object->position();
    r.object->SetPosition({now.x + v.x * dt, now.y + v.y * dt, now.z});
    m.SyncPose(r);
  }
  auto& contacts = const_cast<b2ContactManager&>(m.world.GetContactManager());
  contacts.FindNewContacts();
  contacts.Collide();
  m.Dispatch();
}

// ---------------------------------------------------------------- membership

void Physics2D::Add(Collider2D& collider) {
  if (collider.inWorld_) return;
  collider.inWorld_ = true;
  Impl& m = *impl_;
  auto [it, inserted] = m.index.try_emplace(&collider.object(), static_cast<uint32_t>(m.records.size()));
  if (inserted) {
    m.records.emplace_back();
    m.records.back().object = &collider.object();
  }
  ++m.records[it->second].colliders;
  m.pending.push_back(&collider);
}

void Physics2D::Remove(Collider2D& collider) {
  if (!collider.inWorld_) return;
  collider.inWorld_ = false;
  Impl& m = *impl_;
  auto it = m.index.find(&collider.object());
  if (it == m.index.end()) return;
  uint32_t slot = it->second;
  Impl::BodyRec& r = m.records[slot];
  if (collider.fixture_) {
    m.removing = &collider;  // its touching pairs end with this side marked as gone
    r.body->DestroyFixture(static_cast<b2Fixture*>(collider.fixture_));
    m.removing = nullptr;
    collider.fixture_ = nullptr;
  } else {
    m.pending.erase(std::remove(m.pending.begin(), m.pending.end(), &collider), m.pending.end());
  }
  if (--r.colliders > 0) return;
  if (r.body) m.world.DestroyBody(r.body);
  m.index.erase(it);
  if (slot + 1 != m.records.size()) {
    m.records[slot] = m.records.back();
    m.index[m.records[slot].object] = slot;
  }
  m.records.pop_back();
}

void Physics2D::Refresh(Collider2D& collider) {
  if (!collider.inWorld_ || !collider.fixture_) return;  // a waiting collider reads its fields when built
  Impl::BodyRec* r = impl_->Find(collider.object());
  if (!r) return;
  // A pair still overlapping after the rebuild touches again in the next step and continues.
  r->body->DestroyFixture(static_cast<b2Fixture*>(collider.fixture_));
  collider.fixture_ = nullptr;
  Impl::BuildFixture(*r, collider);
}

void Physics2D::OnRigidbodyEnabled(Rigidbody2D& body) {
  Impl::BodyRec* r = impl_->Find(body.object());
  if (!r || !r->body) return;  // the body is built later and reads the Rigidbody2D then
  r->rb = body.object().GetComponent<Rigidbody2D>();
  b2BodyType type = TypeFor(r->rb);
  if (r->body->GetType() == type) return;
  r->body->SetType(type);
  Impl::Touch(r->body);
}

// ---------------------------------------------------------------- components

void Collider2D::OnEnable() { engine().physics().Add(*this); }
void Collider2D::OnDisable() { engine().physics().Remove(*this); }
void Collider2D::Refresh() { engine().physics().Refresh(*this); }
bool Collider2D::OverlapPoint(Vec2 worldPoint) const { return engine().physics().OverlapPoint(*this, worldPoint); }

Vec2 Rigidbody2D::velocity() const { return velocity_; }
void Rigidbody2D::SetVelocity(Vec2 v) { velocity_ = v; }
void Rigidbody2D::OnEnable() { engine().physics().OnRigidbodyEnabled(*this); }

}  // namespace bm
