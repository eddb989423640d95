// 2D physics on Box2D's shapes, trees and overlap tests: bodies per active object, pose sync,
// velocity, layer filter, trigger contacts and circle queries.
//
// Sections: shapes | world | queries | layers | step | membership | components
#include "engine/physics2d.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_dynamic_tree.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {
namespace {

// Degenerate shapes would upset Box2D; nothing in the game is smaller than this.
constexpr float kMinExtent = 0.001f;

// In a crowd, a mover's box in its tree reaches this much beyond its shape on every side (on top of
// Box2D's own margin), so most steps of a walker stay inside it and leave the tree as it is: in a
// tree of thousands a reinsertion costs more than the few extra candidates a query then tests.
// Smaller crowds keep Box2D's margin alone. Boxes only choose candidates; every contact and query
// still tests the exact shapes.
constexpr float kMoverMargin = 0.5f;
constexpr int kCrowd = 2000;

// A mover tests the statics of a layer with this many or fewer one by one (against the same boxes
// the tree holds) rather than walking that layer's tree.
constexpr int kFewStatics = 16;

}  // namespace

// ---------------------------------------------------------------- shapes

struct ShapeRec {
  Collider2D* collider = nullptr;
  SceneObject* object = nullptr;
  bool isCircle = true;
  b2CircleShape circle;
  b2Transform xf;
  int32 proxy = b2_nullNode;
  bool mover = false;  // in a movers' tree (its object has a dynamic body)
  int layer = 0;
  Vec2 pos;
  float angle = 0;
  bool built = false;
  size_t index = 0;  // its place in the world's list of shapes
  // A circle on its object's centre: its angle changes nothing, so a sync does not read it.
  bool centred = false;
  // A mover whose tree box has not followed it yet: its place in its layer's list of such shapes
  // (-1 when the box is up to date) and where the shape stood when the box last followed it.
  int32 staleAt = -1;
  Vec2 treePos;
  int32 listAt = -1;  // a built shape's place in its tree's list (shapesOf)
  b2PolygonShape box;  // last: the large and rarely used part, after what every sync reads

  const b2Shape* shape() const { return isCircle ? static_cast<const b2Shape*>(&circle) : &box; }
  b2AABB Aabb() const {
    b2AABB a;
    if (isCircle) {  // as b2CircleShape::ComputeAABB does it, without the virtual call
      const b2Vec2 c = xf.p + b2Mul(xf.q, circle.m_p);
      a.lowerBound.Set(c.x - circle.m_radius, c.y - circle.m_radius);
      a.upperBound.Set(c.x + circle.m_radius, c.y + circle.m_radius);
      return a;
    }
    box.ComputeAABB(&a, xf, 0);
    return a;
  }
};

namespace {

// b2TestOverlap's answer for two circles without its general distance routine: the same float steps
// that routine takes for two points with radii (each centre placed, their distance, less the radii
// when apart, against its tolerance), so the answer is the same to the last bit.
bool CirclesOverlap(const b2CircleShape& a, const b2Transform& xa, const b2CircleShape& b, const b2Transform& xb) {
  const b2Vec2 pa = b2Mul(xa, a.m_p), pb = b2Mul(xb, b.m_p);
  float d = b2Distance(pa, pb);
  const float r = a.m_radius + b.m_radius;
  if (d > r && d > b2_epsilon)
    d -= r;
  else
    d = 0;
  return d < 10.0f * b2_epsilon;
}

// b2TestOverlap(a, b) with its arguments in that order (the general routine need not be symmetric).
bool Overlap(const ShapeRec& a, const ShapeRec& b) {
  if (a.isCircle && b.isCircle) return CirclesOverlap(a.circle, a.xf, b.circle, b.xf);
  return b2TestOverlap(a.shape(), 0, b.shape(), 0, a.xf, b.xf);
}
bool Overlap(const b2CircleShape& probe, const b2Transform& pxf, const ShapeRec& b) {
  if (b.isCircle) return CirclesOverlap(probe, pxf, b.circle, b.xf);
  return b2TestOverlap(&probe, 0, &b.box, 0, pxf, b.xf);
}

}  // namespace

// ---------------------------------------------------------------- world

struct Physics2D::Impl {
  // One entry per object that has at least one collider in the world; `rb` stays null when the
  // object has no Rigidbody2D. The entry goes with the object's last collider.
  struct BodyRec {
    Rigidbody2D* rb = nullptr;
    int colliders = 0;
  };
  using PairKey = std::pair<uint64_t, uint64_t>;  // collider sequences, lower first
  // Kept until the next step to be compared, so it holds Refs, which Deliver can test for an
  // object destroyed in between. Ordering looks at the key alone.
  struct Pair {
    PairKey key;
    Ref<SceneObject> a, b;  // objects of the lower and the higher collider
    bool operator<(const Pair& o) const { return key < o.key; }
  };
  enum class Kind { Enter, Stay, Exit };

  Impl() { layerMasks.fill(kAllLayers); }
  ~Impl() {
    for (ShapeRec* rec : ordered) delete rec;
  }

  // Indexes without a range check, so `la` must be 0 to 31.
  bool Meets(int la, int lb) const { return (layerMasks[static_cast<size_t>(la)] & Layers::MaskOf(lb)) != 0; }

  // One tree per kind (0 statics, 1 movers) and layer, made when a shape first needs it: a search
  // looks only in the layers it meets, and a tree's root box passes over far-away layers at once.
  b2DynamicTree& Tree(bool mover, int layer) {
    std::unique_ptr<b2DynamicTree>& t = trees[mover][static_cast<size_t>(layer)];
    if (!t) t = std::make_unique<b2DynamicTree>();
    return *t;
  }
  const b2DynamicTree& TreeAt(int kind, size_t layer) const { return *trees[static_cast<size_t>(kind)][layer]; }
  b2DynamicTree& TreeOf(const ShapeRec& s) { return Tree(s.mover, s.layer); }

  // Built shapes per layer in each tree (0 statics, 1 movers), and the layers each tree holds, so a
  // query skips a tree that cannot hold a match.
  void CountIn(ShapeRec& s, int delta) {
    int& n = layerShapes[s.mover][static_cast<size_t>(s.layer)];
    std::vector<ShapeRec*>& list = shapesOf[s.mover][static_cast<size_t>(s.layer)];
    if (delta > 0) {
      s.listAt = static_cast<int32>(list.size());
      list.push_back(&s);
    } else {
      ShapeRec* last = list.back();
      list[static_cast<size_t>(s.listAt)] = last;
      last->listAt = s.listAt;
      list.pop_back();
      s.listAt = -1;
    }
    n += delta;
    (s.mover ? movers_ : statics_) += delta;
    const LayerMask was = treeLayers[s.mover];
    if (n > 0)
      treeLayers[s.mover] |= Layers::MaskOf(s.layer);
    else
      treeLayers[s.mover] &= ~Layers::MaskOf(s.layer);
    searchingKnown = searchingKnown && treeLayers[s.mover] == was;
  }

  // The movers' layers that meet any shape at all; a crowd on a layer that meets nothing is passed over.
  LayerMask Searching() {
    if (searchingKnown) return searching;
    searching = 0;
    for (LayerMask bits = treeLayers[1]; bits; bits &= bits - 1) {
      const int l = std::countr_zero(bits);
      if (layerMasks[static_cast<size_t>(l)] & (treeLayers[0] | treeLayers[1])) searching |= Layers::MaskOf(l);
    }
    searchingKnown = true;
    return searching;
  }

  bool IsMover(const SceneObject& o) {
    auto it = bodies.find(&o);
    Rigidbody2D* rb = it == bodies.end() ? nullptr : it->second.rb;
    return rb && rb->bodyType == BodyType::Dynamic;
  }

  void Shape(ShapeRec& s) {
    const Collider2D& c = *s.collider;
    Vec3 scale = c.object().lossyScale();
    float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
    b2Vec2 center(c.offset.x * scale.x, c.offset.y * scale.y);
    s.isCircle = c.shape == Collider2D::Shape::Circle;
    if (s.isCircle) {
      s.circle.m_p = center;
      s.circle.m_radius = std::max(std::fabs(c.radius) * std::max(sx, sy), kMinExtent);
      s.centred = center.x == 0 && center.y == 0;
    } else {
      s.centred = false;
      s.box.SetAsBox(std::max(std::fabs(c.size.x) * sx * 0.5f, kMinExtent), std::max(std::fabs(c.size.y) * sy * 0.5f, kMinExtent),
                     center, 0);
    }
  }

  // A circle on its object's centre looks the same at every angle: it keeps the unturned rotation
  // and spares a sine and cosine per step (its centre, turned, would be a zero either way).
  void PlaceAt(ShapeRec& s, Vec2 p, float a) {
    s.pos = p;
    s.angle = a;
    s.xf.p.Set(p.x, p.y);
    if (s.centred)
      s.xf.q.SetIdentity();
    else
      s.xf.q.Set(a * kDeg2Rad);
  }

  void Build(ShapeRec& s) {
    Vec3 p = s.object->position();
    Shape(s);  // first: the placing reads the shape
    PlaceAt(s, p.xy(), s.object->angle());
    s.layer = s.object->layer();
    ++layerChanges[static_cast<size_t>(s.layer)];
    s.mover = IsMover(*s.object);
    s.proxy = TreeOf(s).CreateProxy(s.Aabb(), &s);
    s.built = true;
    CountIn(s, 1);
  }

  void Unbuild(ShapeRec& s) {
    if (!s.built) return;
    Unstale(s);
    CountIn(s, -1);
    TreeOf(s).DestroyProxy(s.proxy);
    s.proxy = b2_nullNode;
    s.built = false;
  }

  void Flush() {
    for (ShapeRec* s : pending)
      if (!s->built) Build(*s);
    pending.clear();
  }

  // Dynamic bodies with a velocity move their objects. Only bodies with a velocity do anything
  // here, so once none has one the walk over every body is skipped until a velocity is set.
  void MoveBodies(float dt) {
    bool moving = false;
    for (auto& [object, body] : bodies) {
      Rigidbody2D* rb = body.rb;
      if (!rb) continue;
      Vec2& v = rb->velocity_;
      if (rb->bodyType == BodyType::Static) {
        moving = moving || v.x != 0 || v.y != 0;  // it moves once its type changes
        continue;
      }
      if (rb->linearDamping > 0) v = v * (1.0f / (1.0f + dt * rb->linearDamping));
      if (v.x == 0 && v.y == 0) continue;
      moving = true;
      auto* moved = const_cast<SceneObject*>(object);
      Vec3 now = moved->position();
      moved->SetPosition({now.x + v.x * dt, now.y + v.y * dt, now.z});
    }
    anyVelocity = moving;
  }
  void NoteVelocity(const Rigidbody2D* rb) {
    if (rb && (rb->velocity_.x != 0 || rb->velocity_.y != 0)) anyVelocity = true;
  }

  // Most shapes have not moved since the last sync: that test is inlined in the loops, the rest is not.
  [[gnu::always_inline]] void SyncPose(ShapeRec& s) {
    Vec3 p = s.object->position();
    // A centred circle keeps the angle it was built with: turning it would change nothing.
    float a = s.centred ? s.angle : s.object->angle();
    if (p.x == s.pos.x && p.y == s.pos.y && a == s.angle) return;
    Resync(s, p, a);
  }
  [[gnu::noinline]] void Resync(ShapeRec& s, Vec3 p, float a) {
    b2Vec2 displacement(p.x - s.pos.x, p.y - s.pos.y);
    NoteMove(s, displacement, a != s.angle);
    if (s.mover) {
      // A mover's tree box follows it only when its tree is next searched: a crowd that nothing looks
      // for between steps pays no tree upkeep, and one that is looked for less often pays it once.
      if (s.staleAt < 0) {
        std::vector<ShapeRec*>& list = stale[static_cast<size_t>(s.layer)];
        s.staleAt = static_cast<int32>(list.size());
        s.treePos = s.pos;
        list.push_back(&s);
      }
      PlaceAt(s, p.xy(), a);
      return;
    }
    PlaceAt(s, p.xy(), a);
    trees[0][static_cast<size_t>(s.layer)]->MoveProxy(s.proxy, s.Aabb(), displacement);  // a built shape's tree exists
  }

  // The movers of a layer that moved since its tree was last searched get their boxes updated.
  void Freshen(size_t layer) {
    std::vector<ShapeRec*>& list = stale[layer];
    b2DynamicTree& tree = *trees[1][layer];
    for (ShapeRec* s : list) {
      s->staleAt = -1;
      FollowMover(tree, *s, b2Vec2(s->pos.x - s->treePos.x, s->pos.y - s->treePos.y));
    }
    list.clear();
  }
  void Unstale(ShapeRec& s) {
    if (s.staleAt < 0) return;
    std::vector<ShapeRec*>& list = stale[static_cast<size_t>(s.layer)];
    ShapeRec* last = list.back();
    list[static_cast<size_t>(s.staleAt)] = last;
    last->staleAt = s.staleAt;
    list.pop_back();
    s.staleAt = -1;
  }

  // A mover's box is kept while it holds the shape and is no larger than Box2D would let a fresh box
  // grow (a jump stretches a box along the way; an oversized one would slow every query until remade).
  void FollowMover(b2DynamicTree& tree, ShapeRec& s, b2Vec2 displacement) {
    b2AABB box = s.Aabb();
    const float extra = movers_ >= kCrowd ? kMoverMargin : 0.0f;
    const b2AABB& kept = tree.GetFatAABB(s.proxy);
    const float slack = 2 * extra + 10 * b2_aabbExtension;
    const b2Vec2 most = (box.upperBound - box.lowerBound) + b2Vec2(slack, slack) + b2_aabbMultiplier * b2Abs(displacement);
    const b2Vec2 size = kept.upperBound - kept.lowerBound;
    if (kept.Contains(box) && size.x <= most.x && size.y <= most.y) return;
    box.lowerBound -= b2Vec2(extra, extra);
    box.upperBound += b2Vec2(extra, extra);
    tree.MoveProxy(s.proxy, box, displacement);
  }

  void SyncAll() {
    Flush();
    for (ShapeRec* s : ordered) SyncPose(*s);
    CommitMoves();
  }

  // A sync pass moves each shape once: its largest move per layer joins the layer's travel after it.
  void NoteMove(const ShapeRec& s, b2Vec2 displacement, bool turned) {
    const auto l = static_cast<size_t>(s.layer);
    // Turning moves a shape only when it is not a circle on its object's centre.
    if (turned && !s.centred) ++layerChanges[l];
    // Squared here (exact in double for float parts), one square root per layer and pass.
    const double dx = displacement.x, dy = displacement.y;
    const double d2 = dx * dx + dy * dy;
    if (d2 > passMoves[l]) passMoves[l] = d2;
    movedInPass = true;
  }
  void CommitMoves() {
    if (!movedInPass) return;
    for (size_t l = 0; l < passMoves.size(); ++l)
      if (passMoves[l] > 0) layerTravel[l] += std::sqrt(passMoves[l]);
    passMoves.fill(0);
    movedInPass = false;
  }

  // New colliders enter the world before a query; moved objects only with auto-sync
  // (otherwise at the next step), since a full sync costs more than the query itself.
  void Prepare() {
    Flush();
    if (autoSync) SyncAll();
  }

  template <class Visit>
  struct TreeQuery {
    const b2DynamicTree* tree;
    Visit* visit;
    bool QueryCallback(int32 proxy) {
      (*visit)(*static_cast<ShapeRec*>(tree->GetUserData(proxy)));
      // True keeps the search going; false would end it at the first candidate.
      return true;
    }
  };
  // The tree stores enlarged boxes, so `visit` also sees shapes that merely come close and has to
  // run its own exact test.
  template <class Visit>
  void Query(const b2DynamicTree& tree, const b2AABB& box, Visit visit) const {
    TreeQuery<Visit> q{&tree, &visit};
    tree.Query(&q, box);
  }

  void Collect(Vec2 center, float radius, LayerMask mask, std::vector<Collider2D*>& out) {
    Prepare();
    b2CircleShape probe;
    probe.m_p.Set(center.x, center.y);
    probe.m_radius = std::max(radius, 0.0f);
    b2Transform identity;
    identity.SetIdentity();
    b2AABB box;
    box.lowerBound = probe.m_p - b2Vec2(probe.m_radius, probe.m_radius);
    box.upperBound = probe.m_p + b2Vec2(probe.m_radius, probe.m_radius);
    auto visit = [&](ShapeRec& s) {
      if (Overlap(probe, identity, s)) out.push_back(s.collider);
    };
    QueryLayers(mask, box, visit);
  }

  // Every tree on the mask's layers, statics first; callers sort what they find.
  template <class Visit>
  void QueryLayers(LayerMask mask, const b2AABB& box, Visit& visit) {
    for (LayerMask bits = treeLayers[0] & mask; bits; bits &= bits - 1)
      Query(TreeAt(0, static_cast<size_t>(std::countr_zero(bits))), box, visit);
    QueryMovers(mask, box, visit);
  }
  template <class Visit>
  void QueryMovers(LayerMask mask, const b2AABB& box, Visit& visit) {
    for (LayerMask bits = treeLayers[1] & mask; bits; bits &= bits - 1) {
      const auto l = static_cast<size_t>(std::countr_zero(bits));
      if (!stale[l].empty()) Freshen(l);
      Query(TreeAt(1, l), box, visit);
    }
  }

  // Collect's result, walking the wider circle's box: leaves outside the exact box fail the exact
  // test anyway, so out is the same; the wider test only answers whether anything is near.
  bool CollectNear(Vec2 center, float radius, float wider, LayerMask mask, std::vector<Collider2D*>& out) {
    Prepare();
    b2CircleShape probe, far;
    probe.m_p.Set(center.x, center.y);
    probe.m_radius = std::max(radius, 0.0f);
    far.m_p = probe.m_p;
    far.m_radius = std::max(wider, probe.m_radius);
    b2Transform identity;
    identity.SetIdentity();
    b2AABB box;
    box.lowerBound = far.m_p - b2Vec2(far.m_radius, far.m_radius);
    box.upperBound = far.m_p + b2Vec2(far.m_radius, far.m_radius);
    bool near = false;
    auto visit = [&](ShapeRec& s) {
      if (Overlap(probe, identity, s)) {
        out.push_back(s.collider);
        near = true;
      } else if (!near && Overlap(far, identity, s)) {
        near = true;
      }
    };
    QueryLayers(mask, box, visit);
    return near;
  }

  // Every touching pair now: each dynamic shape against the statics of the layers it meets, and
  // against other dynamic shapes of such layers. Flattened: the tree walk and its test are inlined
  // here whatever the size of the step around it.
  [[gnu::flatten]] void FindPairs() {
    current.clear();
    const LayerMask searching = Searching();
    for (LayerMask layers = searching; layers; layers &= layers - 1)
      for (ShapeRec* m : shapesOf[1][static_cast<size_t>(std::countr_zero(layers))]) PairsOf(m);
    std::sort(current.begin(), current.end());
  }
  // One mover's pairs: its own box against the statics and movers of the layers it meets.
  [[gnu::always_inline]] void PairsOf(ShapeRec* m) {
    b2AABB box = m->Aabb();
    auto meet = [&](ShapeRec& o) {
      if (&o == m || o.object == m->object) return;
      if (o.mover && o.collider->sequence() < m->collider->sequence()) return;  // each mover pair once
      if (!Overlap(*m, o)) return;
      bool mFirst = m->collider->sequence() < o.collider->sequence();
      ShapeRec& lo = mFirst ? *m : o;
      ShapeRec& hi = mFirst ? o : *m;
      current.push_back({{lo.collider->sequence(), hi.collider->sequence()}, lo.object, hi.object});
    };
    const LayerMask meets = layerMasks[static_cast<size_t>(m->layer)];
    // The statics first, then the movers, as a query walks them; the pairs are sorted below.
    for (LayerMask bits = treeLayers[0] & meets; bits; bits &= bits - 1) {
      const auto l = static_cast<size_t>(std::countr_zero(bits));
      const b2DynamicTree& tree = TreeAt(0, l);
      if (layerShapes[0][l] > kFewStatics) {
        Query(tree, box, meet);
        continue;
      }
      // The tree would pick the statics whose stored box meets the mover's box: the same test here.
      for (ShapeRec* o : shapesOf[0][l])
        if (b2TestOverlap(tree.GetFatAABB(o->proxy), box)) meet(*o);
    }
    QueryMovers(meets, box, meet);
  }

  // Calls every component of `self`, not just the touching collider. Pairs are per collider, so an
  // object with two colliders on the same target is told twice. The loop goes by index and reads
  // the list afresh each turn, because a callback may change it.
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

  // Compares this step's pairs with the last step's and reports in pair order. An exit is not
  // sent to a side that left the world (hidden or destroyed) since the last step.
  void Dispatch() {
    std::vector<uint64_t> removed;
    removed.swap(removedSequences);  // removals made by the callbacks below count next step
    std::sort(removed.begin(), removed.end());
    // Consulted for exits only. A collider removed and added back between steps keeps its
    // sequence, so if it still touches, the pair goes on as Stay.
    auto gone = [&removed](uint64_t seq) { return std::binary_search(removed.begin(), removed.end(), seq); };
    events.clear();
    size_t i = 0, j = 0;
    // Merges the two sorted lists; a key only in `current` is an Enter, only in `previous` an
    // Exit, in both a Stay. With previous (1,4), (2,5) and current (2,5), (3,6) the events are
    // Exit (1,4), Stay (2,5), Enter (3,6).
    while (i < current.size() || j < previous.size()) {
      if (j == previous.size() || (i < current.size() && current[i].key < previous[j].key)) {
        events.push_back({Kind::Enter, current[i++], true, true});
      } else if (i == current.size() || previous[j].key < current[i].key) {
        const Pair& p = previous[j++];
        events.push_back({Kind::Exit, p, !gone(p.key.first), !gone(p.key.second)});
      } else {
        events.push_back({Kind::Stay, current[i++], true, true});
        ++j;
      }
    }
    // Done before the first callback runs; the events hold their own copies of the pairs. The old
    // list's storage is reused by the next FindPairs.
    previous.swap(current);
    for (const Event& e : events) {
      if (e.toA) Deliver(e.kind, e.pair.a, e.pair.b);
      if (e.toB) Deliver(e.kind, e.pair.b, e.pair.a);
    }
  }

  struct Event {
    Kind kind;
    Pair pair;
    bool toA, toB;
  };

  std::array<std::array<std::unique_ptr<b2DynamicTree>, 32>, 2> trees;
  // Every shape in the world, each at its index; in no particular order (what reaches the game is
  // sorted by collider sequence), so a shape leaves by a swap with the last.
  std::vector<ShapeRec*> ordered;
  std::unordered_map<const SceneObject*, BodyRec> bodies;
  std::vector<ShapeRec*> pending;
  // Per tree (0 statics, 1 movers) and layer: its built shapes, in no particular order.
  std::array<std::array<std::vector<ShapeRec*>, 32>, 2> shapesOf;
  std::array<std::vector<ShapeRec*>, 32> stale;  // per layer: movers whose tree box lags behind them
  std::vector<Pair> current, previous;
  std::vector<Event> events;
  std::vector<uint64_t> removedSequences;
  std::vector<Collider2D*> hits;
  std::array<LayerMask, 32> layerMasks{};
  std::array<std::array<int, 32>, 2> layerShapes{};
  std::array<LayerMask, 2> treeLayers{};
  LayerMask searching = 0;      // Searching()'s answer while searchingKnown
  bool searchingKnown = false;  // false after a change of the trees' layers or of the layer pairs
  // False once a step found no body with a velocity; a velocity set or a body joining with one sets it.
  bool anyVelocity = false;
  bool autoSync = false;
  // Per layer: shapes entered, reshaped, relayered or turned off-centre; summed largest moves per sync pass.
  std::array<uint64_t, 32> layerChanges{};
  std::array<double, 32> layerTravel{}, passMoves{};  // passMoves: the largest squared move of this pass
  bool movedInPass = false;
  int movers_ = 0;  // built shapes in the movers' trees
  int statics_ = 0;  // built shapes in the statics' trees
};

Physics2D::Physics2D() : impl_(std::make_unique<Impl>()) {}
Physics2D::~Physics2D() = default;

// ---------------------------------------------------------------- queries

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 center, float radius, LayerMask mask) const {
  std::vector<Collider2D*> out;
  OverlapCircleAll(center, radius, mask, out);
  return out;
}

void Physics2D::OverlapCircleAll(Vec2 center, float radius, LayerMask mask, std::vector<Collider2D*>& out) const {
  out.clear();
  impl_->Collect(center, radius, mask, out);
  std::sort(out.begin(), out.end(), [](const Collider2D* a, const Collider2D* b) { return a->sequence() < b->sequence(); });
}

bool Physics2D::OverlapCircleAllNear(Vec2 center, float radius, float margin, LayerMask mask,
                                     std::vector<Collider2D*>& out) const {
  out.clear();
  const bool near = impl_->CollectNear(center, radius, radius + std::max(margin, 0.0f), mask, out);
  std::sort(out.begin(), out.end(), [](const Collider2D* a, const Collider2D* b) { return a->sequence() < b->sequence(); });
  return near;
}

Physics2D::Motion Physics2D::MotionOf(LayerMask mask) const {
  impl_->Prepare();  // colliders waiting to be built count, as a query would find them
  impl_->CommitMoves();
  Motion m;
  for (LayerMask rest = mask; rest != 0; rest &= rest - 1) {
    const auto l = static_cast<size_t>(std::countr_zero(rest));
    m.changes += impl_->layerChanges[l];
    m.travel += impl_->layerTravel[l];
  }
  return m;
}

Collider2D* Physics2D::OverlapCircle(Vec2 center, float radius, LayerMask mask) const {
  std::vector<Collider2D*>& hits = impl_->hits;
  hits.clear();
  impl_->Collect(center, radius, mask, hits);
  // Picks the earliest created collider, not the nearest: the same one OverlapCircleAll would list
  // first, without a full sort.
  auto first = std::min_element(hits.begin(), hits.end(),
                                [](const Collider2D* a, const Collider2D* b) { return a->sequence() < b->sequence(); });
  return first == hits.end() ? nullptr : *first;
}

bool Physics2D::OverlapPoint(const Collider2D& collider, Vec2 worldPoint) const {
  if (!collider.inWorld_) return false;
  impl_->Flush();
  auto* s = static_cast<ShapeRec*>(collider.shape_);
  if (!s || !s->built) return false;
  impl_->SyncPose(*s);
  impl_->CommitMoves();
  return s->shape()->TestPoint(s->xf, b2Vec2(worldPoint.x, worldPoint.y));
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
  impl_->searchingKnown = false;
}

bool Physics2D::GetLayerCollision(int layerA, int layerB) const {
  if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32) return false;
  return impl_->Meets(layerA, layerB);
}

void Physics2D::OnLayerChanged(SceneObject& object) {
  for (const auto& c : object.components()) {
    auto* col = dynamic_cast<Collider2D*>(c.get());
    if (!col || !col->shape_) continue;
    auto* s = static_cast<ShapeRec*>(col->shape_);
    const bool built = s->built;
    impl_->Unbuild(*s);  // each layer has its own tree
    // Only the layer it joins counts a change: leaving brings nothing nearer on the old one.
    s->layer = object.layer();
    ++impl_->layerChanges[static_cast<size_t>(s->layer)];
    if (built) {
      s->proxy = impl_->TreeOf(*s).CreateProxy(s->Aabb(), s);
      s->built = true;
      impl_->CountIn(*s, 1);
    }
  }
}

size_t Physics2D::BodyCount() const { return impl_->bodies.size(); }

void Physics2D::SyncTransforms() { impl_->SyncAll(); }

void Physics2D::SetAutoSyncTransforms(bool on) { impl_->autoSync = on; }

// ---------------------------------------------------------------- step

// Bodies follow their objects; dynamic bodies with a velocity move their object (with Box2D's
// damping rule); then every touching pair is found and reported. Solid shapes are not pushed
// apart: the game only needs overlaps.
void Physics2D::Step(float dt) {
  if (!(dt > 0)) return;  // paused game clock: nothing moves, nothing is reported
  Impl& m = *impl_;
  m.Flush();
  if (m.anyVelocity) m.MoveBodies(dt);
  for (ShapeRec* s : m.ordered) m.SyncPose(*s);
  m.CommitMoves();
  m.FindPairs();
  m.Dispatch();
}

// ---------------------------------------------------------------- membership

void Physics2D::Add(Collider2D& collider) {
  if (collider.inWorld_) return;
  collider.inWorld_ = true;
  Impl& m = *impl_;
  auto* s = new ShapeRec;
  s->collider = &collider;
  s->object = &collider.object();
  collider.shape_ = s;
  s->index = m.ordered.size();
  m.ordered.push_back(s);
  Impl::BodyRec& body = m.bodies[s->object];
  if (body.colliders++ == 0) body.rb = s->object->GetComponent<Rigidbody2D>();
  m.NoteVelocity(body.rb);
  m.pending.push_back(s);  // shaped when the world next needs it, so fields set after AddComponent count
}

void Physics2D::Remove(Collider2D& collider) {
  if (!collider.inWorld_) return;
  collider.inWorld_ = false;
  Impl& m = *impl_;
  auto* s = static_cast<ShapeRec*>(collider.shape_);
  collider.shape_ = nullptr;
  if (!s) return;
  // Only a shape not built yet waits in pending (a flush builds them all).
  if (!s->built) m.pending.erase(std::remove(m.pending.begin(), m.pending.end(), s), m.pending.end());
  m.Unbuild(*s);
  m.removedSequences.push_back(collider.sequence());
  ShapeRec* last = m.ordered.back();
  m.ordered[s->index] = last;
  last->index = s->index;
  m.ordered.pop_back();
  auto body = m.bodies.find(s->object);
  if (body != m.bodies.end() && --body->second.colliders <= 0) m.bodies.erase(body);
  delete s;
}

void Physics2D::Refresh(Collider2D& collider) {
  auto* s = static_cast<ShapeRec*>(collider.shape_);
  if (!collider.inWorld_ || !s || !s->built) return;  // a waiting collider reads its fields when built
  // Rebuilding keeps the collider's sequence and records no removal, so a contact that still holds
  // continues as Stay.
  impl_->Unbuild(*s);
  impl_->Build(*s);
}

void Physics2D::OnVelocitySet(const Rigidbody2D& body) { impl_->NoteVelocity(&body); }

void Physics2D::OnRigidbodyEnabled(Rigidbody2D& body) {
  Impl& m = *impl_;
  auto it = m.bodies.find(&body.object());
  if (it == m.bodies.end()) return;  // no colliders yet: they read the Rigidbody2D when added
  it->second.rb = body.object().GetComponent<Rigidbody2D>();
  m.NoteVelocity(it->second.rb);
  for (const auto& c : body.object().components()) {
    auto* col = dynamic_cast<Collider2D*>(c.get());
    auto* s = col ? static_cast<ShapeRec*>(col->shape_) : nullptr;
    if (s && s->built && s->mover != m.IsMover(body.object())) {
      m.Unbuild(*s);
      m.Build(*s);
    }
  }
}

// ---------------------------------------------------------------- components

void Collider2D::OnEnable() { engine().physics().Add(*this); }
void Collider2D::OnDisable() { engine().physics().Remove(*this); }
void Collider2D::Refresh() { engine().physics().Refresh(*this); }
bool Collider2D::OverlapPoint(Vec2 worldPoint) const { return engine().physics().OverlapPoint(*this, worldPoint); }

Vec2 Rigidbody2D::velocity() const { return velocity_; }
void Rigidbody2D::SetVelocity(Vec2 v) {
  velocity_ = v;
  engine().physics().OnVelocitySet(*this);
}
void Rigidbody2D::OnEnable() { engine().physics().OnRigidbodyEnabled(*this); }

}  // namespace bm
