// The service managers every scene carries: game services, adverts, the video wrapper and the overlay.
#pragma once

#include "engine/engine.h"

namespace bm {

// Creates the service managers; the first copy of each survives scene changes, later copies remove themselves.
void BuildServiceObjects(Engine& engine);

}  // namespace bm
