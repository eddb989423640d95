// The 32 object layers with their names, and layer masks built from names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace bm {

using LayerMask = uint32_t;
constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

namespace layer {
constexpr int Default = 0;
constexpr int IgnoreRaycast = 2;
constexpr int UI = 5;
constexpr int Enemy = 8;
constexpr int FireCreacker = 9;
constexpr int Slow = 10;
constexpr int Button = 11;
constexpr int EnemyDead = 12;
constexpr int Map = 13;
}  // namespace layer

class Layers {
 public:
  // Layer number of a name, or -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  // Name of a layer, or "" when unnamed or out of range.
  static std::string LayerToName(int layer);
  // Mask with the bits of the named layers; unknown names add nothing.
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
  static constexpr LayerMask MaskOf(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
};

}  // namespace bm
