// ButtonBrakmoor2: the sequel's icon in the menu and the two buttons of its download pop-up.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/scene_object.h"

namespace bm {

enum class typeBBrakmoor2 { clickIconBrakmoor2 = 0, clickYes = 1, clickNo = 2 };

class ButtonBrakmoor2 : public Component {
 public:
  typeBBrakmoor2 type = typeBBrakmoor2::clickIconBrakmoor2;
  SceneObject* obj_YesNoDownLoad = nullptr;  // the yes/no pop-up

  void OnTap() override;
  // Starts the app nameID when it is installed, else shows the download pop-up.
  void OpenApp(const std::string& nameID);
};

}  // namespace bm
