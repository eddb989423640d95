// The whole tower class tree in one include: the base, the burst towers and the continuous towers.
#pragma once

#include "towers/fire_laze.h"
#include "towers/fire_straight.h"
#include "towers/parent_fire_creacker.h"
