// brakmoor-sfx's sequencer: a music recipe (instruments, patterns, sections, song) read and rendered.
#pragma once

#include "tools/sfx_recipe.h"

namespace bm::sfx::detail {

// Reads and renders a recipe with a "tempo"; throws RecipeError.
Clip RenderMusicRecipe(const json& recipe);

}  // namespace bm::sfx::detail
