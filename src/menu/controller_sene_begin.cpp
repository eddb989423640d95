// ControllerSeneBegin: target marker, list shift, finished sprites and star counts from the stored progress.
#include "menu/controller_sene_begin.h"

#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/presentation.h"
#include "util/stored_values.h"

namespace bm {

int ControllerSeneBegin::StarsShown(int stored) { return StarsToShow(stored); }

// Icon numbers count from 1 and children from 0, so map 3 is child 2. The upper bound keeps later
// children of the list from being taken for icons.
SceneObject* ControllerSeneBegin::Icon(int number) const {
  if (!objectSelectMap || number < 1 || number > iconCount) return nullptr;
  return objectSelectMap->GetChild(static_cast<size_t>(number - 1));
}

int ControllerSeneBegin::Unlocked() const { return UnlockedMap(engine().prefs(), iconCount); }

void ControllerSeneBegin::Start() {
  PosTarget();
  DisPlayStar();
}

// Marker first, list second: the shift is the gap between where the marker now stands and where it
// should appear. With the marker at x 7 and the display position at 2, the list moves by -5.
void ControllerSeneBegin::PosTarget() {
  SceneObject* icon = Icon(Unlocked());
  if (!icon || !objectTarget) return;
  objectTarget->SetPosition(icon->position());
  if (auto* s = icon->GetComponent<SpriteRenderer>()) s->sprite = spriteMapTarget;
  if (!positionDisplayTarget || !objectSelectMap) return;
  Vec3 p = objectSelectMap->position();
  p.x += positionDisplayTarget->position().x - objectTarget->position().x;
  objectSelectMap->SetPosition(p);
}

void ControllerSeneBegin::DisPlayStar() {
  const int m = Unlocked();
  Prefs& prefs = engine().prefs();
  // Stops before the newest unlocked map, which keeps the sprite PosTarget gave it: with m = 4,
  // maps 1 to 3 are marked finished.
  for (int i = 1; i < m; ++i) {
    SceneObject* icon = Icon(i);
    if (!icon) continue;
    if (auto* s = icon->GetComponent<SpriteRenderer>()) s->sprite = spriteMapFinished;
    const int stars = StarsShown(StoredStars(prefs, i, 1));
    // Child 0 carries the star sprite; a spriteStar list too short for the count leaves it
    // unchanged.
    if (SceneObject* row = icon->GetChild(0))
      if (auto* s = row->GetComponent<SpriteRenderer>(); s && static_cast<size_t>(stars) <= spriteStar.size())
        s->sprite = spriteStar[static_cast<size_t>(stars - 1)];
    if (SceneObject* mark = icon->GetChild(1)) mark->SetActive(true);
  }
  if (SceneObject* icon = Icon(m))
    if (SceneObject* mark = icon->GetChild(1)) mark->SetActive(true);
}

}  // namespace bm
