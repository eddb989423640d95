// Cameras (screen <-> world) and 3D picking (nearest hit, sphere query, layers).
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/picking.h"

namespace bm {
namespace {

// Builds cameras and box colliders in a bare engine and checks the numbers that screen conversion
// and picking give back. The fixture's helpers place one object each and return its component, so
// a test can still change shape, viewport or active state before it queries. Rays come from a
// camera and go to the engine's picking together with a length and a layer mask.
struct PickingTest : ::testing::Test {
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  Camera* MakeCamera(Vec3 pos, float size) {
    SceneObject* o = engine.CreateObject("cam");
    o->SetLocalPosition(pos);
    auto* c = o->AddComponent<Camera>();
    c->orthographicSize = size;
    return c;
  }
  Collider3D* Box(Vec3 pos, Vec3 size, int layerIndex = 0) {
    SceneObject* o = engine.CreateObject("box");
    o->SetLocalPosition(pos);
    o->SetLayer(layerIndex);
    auto* c = o->AddComponent<Collider3D>();
    c->size = size;
    return c;
  }
};

TEST_F(PickingTest, ScreenAndWorldPointsRoundTrip) {
  Camera* cam = MakeCamera({3, 1, -10}, 5.12f);
  engine.screenSize = {1024, 768};  // 4:3
  struct Case {
    Vec2 screen;
    Vec2 world;
  };
  // The orthographic size is half the view height, so half the width is 5.12 * 4 / 3, about 6.83.
  // Pixel (0, 0) is the bottom left and maps to about (-3.83, -4.12).
  const float halfW = 5.12f * 1024 / 768;
  for (Case c : {Case{{512, 384}, {3, 1}}, Case{{0, 0}, {3 - halfW, 1 - 5.12f}}, Case{{1024, 768}, {3 + halfW, 1 + 5.12f}}}) {
    // The z passed in is the distance from the camera: 10 in front of z -10 lands on the plane z
    // 0.
    Vec3 w = cam->ScreenToWorldPoint({c.screen.x, c.screen.y, 10});
    EXPECT_NEAR(w.x, c.world.x, 1e-4);
    EXPECT_NEAR(w.y, c.world.y, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    Vec3 s = cam->WorldToScreenPoint(w);
    EXPECT_NEAR(s.x, c.screen.x, 1e-2);
    EXPECT_NEAR(s.y, c.screen.y, 1e-2);
  }
  cam->viewport = {0.5f, 0, 0.5f, 1};  // right half of the screen
  EXPECT_FALSE(cam->ContainsScreenPoint({100, 100}));
  // The viewport now covers pixels 512 to 1024, so its middle is 768 and still shows the camera's
  // own x of 3.
  Vec3 centre = cam->ScreenToWorldPoint({768, 384, 0});
  EXPECT_NEAR(centre.x, 3, 1e-4);
}

TEST_F(PickingTest, RayFromCameraHitsTheNearestShapeOnTheMask) {
  Camera* cam = MakeCamera({0, 0, -10}, 2.4f);
  Collider3D* far = Box({0, 0, 2}, {1, 1, 1});
  Collider3D* near = Box({0.2f, 0, 0}, {1, 1, 1});
  Box({0, 0, -3}, {1, 1, 1}, layer::FireCreacker);  // nearest of all but off the mask
  RaycastHit hit;
  Ray ray = cam->ScreenPointToRay({427, 240});
  ASSERT_TRUE(engine.picking().Raycast(ray, 100, Layers::MaskOf(0), hit));
  EXPECT_EQ(hit.collider, near);
  // The box is 1 deep around z 0, so its front face is at -0.5, which is 9.5 from the camera at
  // -10.
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4);
  near->object().SetActive(false);
  ASSERT_TRUE(engine.picking().Raycast(ray, 100, Layers::MaskOf(0), hit));
  EXPECT_EQ(hit.collider, far);
  EXPECT_FALSE(engine.picking().Raycast(ray, 5, Layers::MaskOf(0), hit));  // too short
}

TEST_F(PickingTest, SphereQueryOnALayerInCreationOrder) {
  Collider3D* a = Box({0, 0, 0}, {1, 1, 1}, layer::FireCreacker);
  Collider3D* b = Box({1.2f, 0, 0}, {1, 1, 1}, layer::FireCreacker);
  Box({0.5f, 0, 0}, {1, 1, 1}, layer::Enemy);
  Box({3, 0, 0}, {1, 1, 1}, layer::FireCreacker);
  SceneObject* so = engine.CreateObject("sphere");
  so->SetLayer(layer::FireCreacker);
  so->SetLocalPosition({0, 1.6f, 0});
  auto* s = so->AddComponent<Collider3D>();
  s->shape = Collider3D::Shape::Sphere;
  s->radius = 0.5f;
  // Boxes a and b end 0.1 either side of the centre. The Enemy box contains the centre but is off
  // the mask, and the box at x 3 starts 1.9 away.
  auto hits = engine.picking().OverlapSphere({0.6f, 0, 0}, 0.6f, Layers::MaskOf(layer::FireCreacker));
  EXPECT_EQ(hits, (std::vector<Collider3D*>{a, b}));
  // The sphere's centre is 1.1 away, within the summed radii of 1.2. Box b starts level with the
  // radius at x 0.7 and is expected to stay out, so small changes here alter the list.
  hits = engine.picking().OverlapSphere({0, 0.5f, 0}, 0.7f, Layers::GetMask({"FireCreacker"}));
  EXPECT_EQ(hits, (std::vector<Collider3D*>{a, s}));
}

TEST_F(PickingTest, LayerNames) {
  EXPECT_EQ(Layers::NameToLayer("Enemy"), 8);
  EXPECT_EQ(Layers::LayerToName(layer::FireCreacker), "FireCreacker");
  EXPECT_EQ(Layers::NameToLayer("Slow"), layer::Slow);
  EXPECT_EQ(Layers::NameToLayer("NoSuchLayer"), -1);
  // An unknown name adds no bit to the mask, although its index is -1.
  EXPECT_EQ(Layers::GetMask({"Enemy", "NoSuchLayer"}), 1u << 8);
  EXPECT_EQ(Layers::LayerToName(40), "");
}

}  // namespace
}  // namespace bm
