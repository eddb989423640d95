// LayerTextMesh: gives the object's text (and its picture, if any) a drawing order when it starts.
#pragma once

#include "engine/component.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"

namespace bm {

class LayerTextMesh : public Component {
 public:
  int SortLayer = 0;

  void Start() override {
    SceneObject& o = object();
    if (auto* t = o.GetComponent<TextLabel>()) t->sortingOrder = SortLayer;
    if (auto* s = o.GetComponent<SpriteRenderer>()) s->sortingOrder = SortLayer;
    if (auto* r = o.GetComponent<ShapeRenderer>()) r->sortingOrder = SortLayer;
  }
};

}  // namespace bm
