// Placeholder battle scene: shapes standing in for the map until sprites and real maps arrive.
#include "scenes/placeholder_battle_scene.h"

#include "engine/layers.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"

namespace bm {
namespace {

// Keeps the map camera fitted to the screen as the window changes.
class MapCameraFit : public Component {
 public:
  void Update() override {
    if (auto* cam = object().GetComponent<Camera>()) cam->orthographicSize = MapCameraSizeFor(engine().screenSize);
  }
};

ShapeRenderer* AddShape(Engine& engine, SceneObject* parent, const char* name, Vec2 at, ShapeRenderer::Kind kind,
                        Vec2 size, Color color, int order, int layer) {
  SceneObject* o = engine.CreateObject(name, parent);
  o->SetLayer(layer);
  o->SetPosition({at, 0});
  auto* s = o->AddComponent<ShapeRenderer>();
  s->kind = kind;
  s->size = size;
  s->color = color;
  s->sortingOrder = order;
  return s;
}

void BuildMap(Engine& engine) {
  using Kind = ShapeRenderer::Kind;
  const Vec2 map = placeholder::kMapSize;
  const Vec2 low = map * -0.5f;  // the map's lower-left corner
  const int layer = layer::Map;

  SceneObject* root = engine.CreateObject("Map");
  root->SetLayer(layer);
  auto* field = root->AddComponent<ShapeRenderer>();
  field->size = map;
  field->color = placeholder::kGrass;

  // A faint grid of one-unit tiles counted from the lower-left corner.
  const Color gridColor{0, 0, 0, 0.12f};
  const float line = 0.02f;
  for (float x = low.x + 1; x < -low.x; x += 1)
    AddShape(engine, root, "GridX", {x, 0}, Kind::Rect, {line, map.y}, gridColor, 1, layer);
  for (float y = low.y + 1; y < -low.y; y += 1)
    AddShape(engine, root, "GridY", {0, y}, Kind::Rect, {map.x, line}, gridColor, 1, layer);

  // A sample road: in from the left edge, a turn up, out to the right edge (boxes given by their corners).
  const Color road{0.76f, 0.66f, 0.45f, 1};
  auto roadBox = [&](float x0, float y0, float x1, float y1) {
    AddShape(engine, root, "Road", {(x0 + x1) / 2, (y0 + y1) / 2}, Kind::Rect, {x1 - x0, y1 - y0}, road, 2, layer);
  };
  roadBox(low.x, -3.0f, -1.0f, -2.0f);
  roadBox(-2.0f, -3.0f, -1.0f, 2.5f);
  roadBox(-2.0f, 1.5f, -low.x, 2.5f);

  // Places where towers will stand.
  const Color stone{0.47f, 0.44f, 0.40f, 1};
  for (Vec2 at : {Vec2{1.5f, -1.2f}, Vec2{-3.5f, 0.3f}, Vec2{4.0f, -2.6f}, Vec2{4.5f, 0.7f}})
    AddShape(engine, root, "TowerSpot", at, Kind::Circle, {0.9f, 0.9f}, stone, 3, layer);

  ShapeRenderer* outline =
      AddShape(engine, root, "Outline", {0, 0}, Kind::RectOutline, map, placeholder::kOutline, 4, layer);
  outline->lineWidth = 0.08f;
}

void BuildCameras(Engine& engine) {
  SceneObject* zoom = engine.CreateObject("CameraZoom");
  zoom->SetTag("MainCamera");
  zoom->SetPosition({0, 0, -10});
  auto* cam = zoom->AddComponent<Camera>();
  cam->orthographicSize = MapCameraSizeFor(engine.screenSize);
  cam->background = placeholder::kBackground;
  cam->cullingMask = kAllLayers & ~Layers::MaskOf(layer::UI);
  zoom->AddComponent<MapCameraFit>();

  // The screen layer: its own camera far from the map, drawn on top without clearing.
  const float uiX = 28.79f, uiSize = 2.4f;
  SceneObject* button = engine.CreateObject("CameraButton");
  button->SetPosition({uiX, 0, -10});
  auto* ui = button->AddComponent<Camera>();
  ui->orthographicSize = uiSize;
  ui->depth = 1;
  ui->clearBackground = false;
  ui->cullingMask = Layers::MaskOf(layer::UI);

  const float barHeight = 0.4f;
  AddShape(engine, nullptr, "TopBar", {uiX, uiSize - barHeight / 2}, ShapeRenderer::Kind::Rect, {40, barHeight},
           {0, 0, 0, 0.45f}, 0, layer::UI);
}

void BuildPlaceholderBattle(Engine& engine) {
  BuildCameras(engine);
  BuildMap(engine);
}

}  // namespace

float MapCameraSizeFor(Vec2 screen) {
  if (screen.x <= 0 || screen.y <= 0) return placeholder::kDesignSize;
  return placeholder::kDesignSize / ((3 * screen.x) / (4 * screen.y));
}

void RegisterPlaceholderScenes(Engine& engine) {
  engine.RegisterScene("GamePlay", BuildPlaceholderBattle);
  engine.RegisterScene("Menu", BuildPlaceholderBattle);
}

}  // namespace bm
