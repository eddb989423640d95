// MapListWatch: on the map list, a long press on a won map starts "Show me"; a refused replay's
// reason shows across the top for a few seconds.
#pragma once

#include "engine/component.h"
#include "engine/scene_object.h"

namespace bm {

class ButtonSceneBegin;
class TextLabel;

class MapListWatch : public Component {
 public:
  static constexpr float kLongPressSeconds = 0.6f;
  static constexpr float kNoticeSeconds = 6;
  ButtonSceneBegin* menu = nullptr;

  void Start() override;
  void Update() override;

 private:
  int pressed_ = 0;  // the won map under a press that has not moved, 0 for none
  Vec2 pressAt_;
  double pressTime_ = 0;
  Ref<TextLabel> notice_;
  double noticeUntil_ = 0;
};

}  // namespace bm
