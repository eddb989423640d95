// Small building blocks of the scene recipes: a positioned child object and a flat shape on it.
#pragma once

#include <string>

#include "engine/engine.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"

namespace bm {

inline SceneObject* Child(Engine& e, SceneObject* parent, const std::string& name, Vec3 local = {}) {
  SceneObject* o = e.CreateObject(name, parent);
  o->localPosition = local;
  return o;
}

inline SceneObject* Child(SceneObject& parent, const std::string& name, Vec3 local = {}) {
  return Child(parent.engine(), &parent, name, local);
}

inline ShapeRenderer* Shape(SceneObject* o, ShapeRenderer::Kind kind, Vec2 size, Color color, int order) {
  auto* s = o->AddComponent<ShapeRenderer>();
  s->kind = kind;
  s->size = size;
  s->color = color;
  s->sortingOrder = order;
  return s;
}

inline ShapeRenderer* Shape(SceneObject& o, ShapeRenderer::Kind kind, Vec2 size, Color color, int order) {
  return Shape(&o, kind, size, color, order);
}

}  // namespace bm
