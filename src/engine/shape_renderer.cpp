// ShapeRenderer visibility and the per-camera draw list.
#include "engine/shape_renderer.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/layers.h"
#include "engine/scene_object.h"

namespace bm {

// Decides whether a shape counts as visible and builds a camera's draw list: shapes are gathered
// root by root, filtered by enabled flag and layer mask, then sorted. The caller's vector is
// emptied first, so nothing carries over between calls.
bool ShapeRenderer::IsVisible() const { return enabled() && object().activeInHierarchy(); }

void CollectVisibleShapes(const Engine& engine, const Camera& camera, std::vector<const ShapeRenderer*>& out) {
  out.clear();
  std::vector<ShapeRenderer*> found;
  for (const auto& root : engine.roots()) root->GetComponentsInChildren(found);  // skips hidden objects
  for (const ShapeRenderer* s : found)
    if (s->enabled() && (camera.cullingMask & Layers::MaskOf(s->object().layer())) != 0) out.push_back(s);
  // Comparing sequence on ties makes the order independent of the order of the roots.
  std::stable_sort(out.begin(), out.end(), [](const ShapeRenderer* a, const ShapeRenderer* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->sequence() < b->sequence();
  });
}

}  // namespace bm
