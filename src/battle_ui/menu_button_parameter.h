// The tower panel's two text colours, lent to the battle state's labels.
#pragma once

#include "engine/presentation.h"
#include "engine/singleton.h"

namespace bm {

class MenuButtonParameter : public Singleton<MenuButtonParameter> {
 public:
  Color colorText{1, 1, 1, 1};
  Color colorTextChose{1, 0.85f, 0.2f, 1};

  void Awake() override { ClaimInstan(); }
  void PateColorTextNormal(TextLabel* text) {
    if (text) text->color = colorText;
  }
  void PateColorTextCanChose(TextLabel* text) {
    if (text) text->color = colorTextChose;
  }
};

}  // namespace bm
