// ControllerSeneBegin: at the menu's start, marks finished maps with their stars and brings the newest unlocked map into view.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/scene_object.h"

namespace bm {

class ControllerSeneBegin : public Component {
 public:
  SceneObject* objectTarget = nullptr;     // the target marker
  SceneObject* objectSelectMap = nullptr;  // the map list; its first children are the icons, map 1 first
  std::string spriteMapTarget;             // the newest unlocked map's icon
  std::string spriteMapFinished;           // a finished map's icon
  std::vector<std::string> spriteStar;     // one, two, three stars
  SceneObject* positionDisplayTarget = nullptr;  // where on screen (horizontally) the target should stand
  int iconCount = 0;  // how many of the list's first children are map icons (the maps, plus one)

  void Start() override;
  void PosTarget();
  void DisPlayStar();

  // A stored star count as 1 to 3 (the progress module's StarsToShow).
  static int StarsShown(int stored);

 private:
  SceneObject* Icon(int number) const;  // icon "number" (child number-1), or nullptr
  int Unlocked() const;
};

}  // namespace bm
