// Decoration templates: the arrow row that copies itself per road group, the arrow picture, and
// the movers, each a picture with an ObjMove that waits off the map until its run.
#include "scenes/decoration_templates.h"

#include <nlohmann/json.hpp>

#include "roads/obj_move.h"
#include "roads/road_direction.h"
#include "scenes/build_helpers.h"

namespace bm {
namespace {

constexpr Vec3 kWaitingPosition{100, 100, 0};  // out of every camera's view until the first step
constexpr float kArrowSize = 0.42f;
constexpr int kArrowOrder = 10;  // over the ground and the land, under enemies and their shadows
constexpr int kMoverOrder = 15;
constexpr Color kArrowTint{1, 1, 1, 0.9f};

}  // namespace

void RegisterDecorationTemplates(Engine& engine) {
  engine.RegisterTemplate(
      "RoadDirection",
      [](SceneObject& root, const nlohmann::json& data) {
        root.name = "RoadDirection";
        auto* rd = root.AddComponent<RoadDirection>();
        rd->obj_RoadDirection = "RoadArrow";
        rd->speedMove = data.value("speedMove", rd->speedMove);
        rd->speedRotation = data.value("speedRotation", rd->speedRotation);
        rd->numberRowInOneRoad = data.value("numberRowInOneRoad", rd->numberRowInOneRoad);
      },
      nlohmann::json::object());
  engine.RegisterTemplate("RoadArrow", [](SceneObject& root, const nlohmann::json&) {
    root.name = "RoadArrow";
    Sprite(root, "road_arrow", {kArrowSize, kArrowSize}, kArrowOrder, kArrowTint);
    root.SetActive(false);  // every pass shows it over the same stretch of road
  });
  engine.RegisterTemplate(
      "RoadMover",
      [](SceneObject& root, const nlohmann::json& data) {
        root.name = "RoadMover";
        const float scale = data.value("scale", 1.0f);
        root.SetLocalScale({scale, scale, 1});
        Sprite(root, data.value("sprite", std::string()), {}, kMoverOrder);
        auto* mover = root.AddComponent<ObjMove>();
        mover->speedMove = data.value("speedMove", mover->speedMove);
        mover->speedRotate = data.value("speedRotate", mover->speedRotate);
        mover->onWater = data.value("water", mover->onWater);
      },
      nlohmann::json::object());
}

void BuildDecorations(Engine& engine, SceneObject* map, const DecorationData& d) {
  if (d.arrows.numberRowInOneRoad > 0) {
    const nlohmann::json arrows = {{"speedMove", d.arrows.speedMove},
                                   {"speedRotation", d.arrows.speedRotation},
                                   {"numberRowInOneRoad", d.arrows.numberRowInOneRoad}};
    engine.Instantiate("RoadDirection", {}, 0, map, &arrows);
  }
  for (const RoadMoverData& m : d.movers) {
    const nlohmann::json data = {
        {"sprite", m.sprite}, {"scale", m.scale}, {"speedMove", m.speedMove}, {"speedRotate", m.speedRotate}, {"water", m.water}};
    for (int i = 0; i < m.count; ++i) engine.Instantiate("RoadMover", kWaitingPosition, 0, map, &data);
  }
}

}  // namespace bm
