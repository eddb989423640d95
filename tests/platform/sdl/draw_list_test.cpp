// Tests for the draw list: what is gathered, its order across kinds, world poses and the camera's pixel map.
#include "platform/draw_list.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/particle_effect.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"

namespace bm {
namespace {

// Creation order is deliberately unlike drawing order: the orders 5, 1, 5, 0 must come out as
// effect, label, sprite, shape. The label hangs under the sprite's object yet is drawn before it,
// so parentage has no say in the sorting.
TEST(DrawListTest, GathersVisibleDrawablesBySortingOrderThenCreationAcrossKinds) {
  Engine engine;
  SceneObject* a = engine.CreateObject("A");
  auto* sprite = a->AddComponent<SpriteRenderer>();
  sprite->sortingOrder = 5;
  auto* label = engine.CreateObject("B", a)->AddComponent<TextLabel>();
  label->sortingOrder = 1;
  auto* shape = engine.CreateObject("C")->AddComponent<ShapeRenderer>();
  shape->sortingOrder = 5;  // ties with the sprite, made later
  auto* effect = engine.CreateObject("D")->AddComponent<ParticleEffect>();
  effect->sortingOrder = 0;
  effect->burst = 1;
  // The effect needs a live particle by the time the list is collected, and no engine frame runs
  // here, so it is stepped by hand; without one it would be left out like the idle effect below.
  effect->Simulate(0.01f);
  auto* idle = engine.CreateObject("E")->AddComponent<ParticleEffect>();  // no particles: nothing to draw
  idle->playOnAwake = false;
  auto* disabled = engine.CreateObject("F")->AddComponent<SpriteRenderer>();
  disabled->SetEnabled(false);
  // The shape on H is enabled itself; only its inactive parent keeps it out of the list.
  SceneObject* hidden = engine.CreateObject("G");
  engine.CreateObject("H", hidden)->AddComponent<ShapeRenderer>();
  hidden->SetActive(false);

  DrawList list;
  list.Collect(engine);
  std::vector<const Component*> order;
  for (const DrawItem& i : list.items()) order.push_back(i.component);
  EXPECT_EQ(order, (std::vector<const Component*>{effect, label, sprite, shape}));
  EXPECT_EQ(list.items()[0].kind, DrawItem::Kind::Particles);
  EXPECT_EQ(list.items()[1].kind, DrawItem::Kind::Text);
}

// The list's world pose is checked against the object's own getters rather than fixed numbers. The
// chain combines turns, uneven scales and a mirrored x, where simply adding up positions or angles
// would go wrong.
TEST(DrawListTest, WorldPosesMatchTheObjectsOwnTransforms) {
  Engine engine;
  SceneObject* root = engine.CreateObject("Root");
  root->SetLocalPosition({3, -1, 0});
  root->SetLocalAngle(30);
  root->SetLocalScale({2, 0.5f, 1});
  SceneObject* mid = engine.CreateObject("Mid", root);
  mid->SetLocalPosition({1, 2, 0});
  mid->SetLocalAngle(-75);
  mid->SetLocalScale({-1, 3, 1});
  SceneObject* leaf = engine.CreateObject("Leaf", mid);
  leaf->SetLocalPosition({0.5f, -4, 0});
  leaf->SetLocalAngle(10);
  leaf->AddComponent<SpriteRenderer>();

  DrawList list;
  list.Collect(engine);
  ASSERT_EQ(list.items().size(), 1u);
  const DrawItem& item = list.items()[0];
  EXPECT_NEAR(item.position.x, leaf->position().x, 1e-4f);
  EXPECT_NEAR(item.position.y, leaf->position().y, 1e-4f);
  EXPECT_NEAR(item.angle, leaf->angle(), 1e-4f);
  EXPECT_NEAR(item.scale.x, leaf->lossyScale().x, 1e-5f);
  EXPECT_NEAR(item.scale.y, leaf->lossyScale().y, 1e-5f);
}

TEST(DrawListTest, ViewTransformAgreesWithTheCameraForMovedTurnedAndOffsetViews) {
  Engine engine;
  engine.screenSize = {854, 480};
  SceneObject* o = engine.CreateObject("Camera");
  o->SetPosition({28.79f, 1.5f, -10});
  o->SetAngle(20);
  auto* cam = o->AddComponent<Camera>();
  cam->orthographicSize = 2.4f;
  cam->viewport = {0.25f, 0.1f, 0.5f, 0.8f};
  // The view's top-left corner in window pixels, counted from the top: 854 * 0.25 = 213.5 across
  // and 480 - 432 = 48 down.
  const float left = 213.5f, top = 480 - (0.1f + 0.8f) * 480;
  ViewTransform t = ViewTransform::Of(*cam, 480, left, top);
  // The view is 0.8 * 480 = 384 pixels high and shows 2 * 2.4 = 4.8 units, so 80 pixels per unit.
  EXPECT_NEAR(t.pixelsPerUnit, 0.8f * 480 / 4.8f, 1e-4f);
  for (Vec2 w : {Vec2{28.79f, 1.5f}, Vec2{30, 0}, Vec2{27, 3.2f}}) {
    Vec3 s = cam->WorldToScreenPoint({w, 0});
    Vec2 v = t.Apply(w);
    EXPECT_NEAR(v.x, s.x - left, 1e-2f);
    // Camera screen points count y up from the window's bottom, while the view transform counts
    // down from the view's own top, hence the flip before taking off the offset. The camera's own
    // position, the first point, lands mid-view at (213.5, 192).
    EXPECT_NEAR(v.y, 480 - s.y - top, 1e-2f);
  }
}

}  // namespace
}  // namespace bm
