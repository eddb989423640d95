// Small building blocks of the scene recipes: a positioned child object, a flat shape or a picture on it.
#pragma once

#include <string>

#include "engine/engine.h"
#include "engine/particle_effect.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"

namespace bm {

inline SceneObject* Child(Engine& e, SceneObject* parent, const std::string& name, Vec3 local = {}) {
  SceneObject* o = e.CreateObject(name, parent);
  o->SetLocalPosition(local);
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

// A picture from the atlas drawn at `size` world units (0: the picture's own size), tinted by `color`.
inline SpriteRenderer* Sprite(SceneObject* o, const std::string& name, Vec2 size, int order, Color color = {1, 1, 1, 1}) {
  auto* s = o->AddComponent<SpriteRenderer>();
  s->sprite = name;
  s->size = size;
  s->sortingOrder = order;
  s->color = color;
  return s;
}

inline SpriteRenderer* Sprite(SceneObject& o, const std::string& name, Vec2 size, int order, Color color = {1, 1, 1, 1}) {
  return Sprite(&o, name, size, order, color);
}

// Makes an effect (and the parts on its child objects) replay from the start each time its object is shown.
inline ParticleEffect* ReplayWhenShown(ParticleEffect* effect) {
  if (!effect) return nullptr;
  std::vector<ParticleEffect*> parts;
  effect->object().GetComponentsInChildren(parts, true);
  for (ParticleEffect* p : parts) p->restartOnEnable = true;
  return effect;
}

}  // namespace bm
