// Layer name table.
#include "engine/layers.h"

#include <array>

namespace bm {
namespace {
// Turns layer names into numbers and bit masks and back, through one table whose index is the
// layer number.
constexpr std::array<std::string_view, 32> kNames = {
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "",
    "Enemy", "FireCreacker", "Slow", "Button", "EnemyDead", "Map", "", "",
    "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", ""};
}  // namespace

int Layers::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<int>(i);
  return -1;
}

std::string Layers::LayerToName(int layer) {
  // Checked before the cast, since a negative layer would become a huge index.
  if (layer < 0 || layer >= 32) return "";
  return std::string(kNames[static_cast<size_t>(layer)]);
}

LayerMask Layers::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask mask = 0;
  // Names on layers 8 and 13 give 256 | 8192 = 8448.
  for (std::string_view n : names) mask |= MaskOf(NameToLayer(n));
  return mask;
}

}  // namespace bm
