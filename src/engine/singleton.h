// The singleton instance pattern of the game's managers: `instan` is set by the first copy;
// a later copy removes its own object.
#pragma once

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

// Makes self the instance held in slot if the slot is empty. Returns false (and destroys
// self's object at the end of the frame) when another instance already holds it.
template <class T>
bool ClaimSingleton(T*& slot, T* self, bool surviveSceneChanges = false) {
  if (slot && slot != self) {
    self->engine().Destroy(&self->object());
    return false;
  }
  slot = self;
  if (surviveSceneChanges) self->engine().DontDestroyOnLoad(&self->object());
  return true;
}

// Base for a manager with a static `instan`: call `if (!ClaimInstan()) return;` first in Awake.
template <class T>
class Singleton : public Component {
 public:
  static inline T* instan = nullptr;
  ~Singleton() override {
    if (instan && static_cast<Singleton*>(instan) == this) instan = nullptr;
  }

 protected:
  bool ClaimInstan(bool surviveSceneChanges = false) {
    return ClaimSingleton(instan, static_cast<T*>(this), surviveSceneChanges);
  }
};

}  // namespace bm
