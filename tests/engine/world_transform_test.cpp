// Cached world positions and angles: they follow every write above them and equal the full sums bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_driver.h"

namespace bm {
namespace {

// The world pose worked out from the local fields alone, level by level, as a fresh read would.
Vec3 FullPosition(const SceneObject& o) {
  Vec3 v = o.localPosition();
  for (const SceneObject* p = o.parent(); p; p = p->parent()) {
    const Vec2 r = Rotate({v.x * p->localScale().x, v.y * p->localScale().y}, p->localAngle());
    v = {r.x + p->localPosition().x, r.y + p->localPosition().y, v.z * p->localScale().z + p->localPosition().z};
  }
  return v;
}

float FullAngle(const SceneObject& o) { return o.localAngle() + (o.parent() ? FullAngle(*o.parent()) : 0); }

std::vector<uint32_t> Bits(Vec3 v) { return {std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z)}; }

struct Step {
  std::string what;
  std::function<void()> write;
};

// When the test reads: after every step, never until the end (writes pile up on unread objects), or
// only the leaf (fresh under stale parents).
enum class Reads { All, AtTheEnd, LeafOnly };

// grand > parent > self > leaf, and other (turned and scaled) to move self under.
struct WorldTransformTest : ::testing::TestWithParam<Reads> {
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  SceneObject* grand = engine.CreateObject("grand");
  SceneObject* parent = engine.CreateObject("parent", grand);
  SceneObject* self = engine.CreateObject("self", parent);
  SceneObject* leaf = engine.CreateObject("leaf", self);
  SceneObject* other = engine.CreateObject("other");
  std::vector<SceneObject*> all{grand, parent, self, leaf, other};

  void ExpectFull(const SceneObject& o, const std::string& after) {
    SCOPED_TRACE(o.name + " after " + after);
    EXPECT_EQ(Bits(o.position()), Bits(FullPosition(o)));
    EXPECT_EQ(std::bit_cast<uint32_t>(o.angle()), std::bit_cast<uint32_t>(FullAngle(o)));
    EXPECT_EQ(Bits(o.position()), Bits(o.parent() ? o.parent()->TransformPoint(o.localPosition()) : o.localPosition()));
  }

  std::vector<Step> Steps() {
    return {
        {"self moved", [&] { self->SetLocalPosition({1, 0.5f, 0}); }},
        {"parent turned", [&] { parent->SetLocalAngle(30); }},
        {"grandparent moved and scaled", [&] { grand->SetLocalPosition({-2, 3, 1}); grand->SetLocalScale({2, 0.5f, 1}); }},
        {"grandparent turned", [&] { grand->SetLocalAngle(-75); }},
        {"leaf set in world space", [&] { leaf->SetPosition({4, -1, 0}); leaf->SetAngle(12.5f); }},
        {"an equal angle, then zero and minus zero", [&] { parent->SetLocalAngle(30); parent->SetLocalAngle(0); parent->SetLocalAngle(-0.0f); }},
        {"self moved under other, world pose kept", [&] { other->SetLocalAngle(40); other->SetLocalScale({3, 3, 1}); self->SetParent(other); }},
        {"other moved", [&] { other->SetLocalPosition({0.25f, -7, 0}); }},
        {"self back under parent, local pose kept", [&] { self->SetParent(parent, false); }},
        {"grandparent moved while parent hidden, then shown", [&] {
           parent->SetActive(false);
           grand->SetLocalPosition({5, 5, 0});
           self->SetLocalAngle(90);
           parent->SetActive(true);
         }},
        {"a frame, then grandparent turned", [&] { driver.Step(); grand->SetLocalAngle(180); }},
    };
  }
};

TEST_P(WorldTransformTest, CachedReadsFollowEveryWriteAboveAndMatchTheFullSums) {
  const Reads reads = GetParam();
  for (const Step& s : Steps()) {
    s.write();
    if (reads == Reads::All)
      for (SceneObject* o : all) ExpectFull(*o, s.what);
    if (reads == Reads::LeafOnly) ExpectFull(*leaf, s.what);
  }
  for (SceneObject* o : all) ExpectFull(*o, "all steps");
}

INSTANTIATE_TEST_SUITE_P(Reads, WorldTransformTest, ::testing::Values(Reads::All, Reads::AtTheEnd, Reads::LeafOnly));

}  // namespace
}  // namespace bm
