// FixPosButton: re-parents its buttons (world pose kept) and puts them on the front plane.
#include "battle_ui/fix_pos_button.h"

namespace bm {

void FixPosButton::Start() { Invoke(&FixPosButton::SetPos, kDelay); }

void FixPosButton::SetPos() {
  for (const Ref<SceneObject>& b : button) {
    SceneObject* o = b.get();
    if (!o || o == &object() || object().IsChildOf(*o)) continue;  // never parent an ancestor under itself
    o->SetParent(&object(), true);
    Vec3 p = o->position();
    p.z = kFrontZ;
    o->SetPosition(p);
  }
}

}  // namespace bm
