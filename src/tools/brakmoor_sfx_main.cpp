// brakmoor-sfx's entry point: renders sound and music recipes to WAV clips.
#include <iostream>

#include "tools/sfx_synth.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return bm::sfx::RunSfx(args, std::cout, std::cerr);
}
