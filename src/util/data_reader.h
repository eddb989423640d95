// Forwards to the data-reading kit, which lives beside the engine so every layer reads its files with it.
#pragma once

#include "engine/data_reader.h"
