// The shortest text that reads back as the same float: 0.02f is "0.02", not "0.0199999996".
#pragma once

#include <string>

namespace bm {

std::string ShortFloatText(float value);

}  // namespace bm
