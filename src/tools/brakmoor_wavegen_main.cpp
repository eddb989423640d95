// brakmoor-wavegen's entry point.
#include <iostream>

#include "tools/wavegen.h"

// Hands the arguments after the program name to RunWavegen, returning its status.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return bm::RunWavegen(args, std::cout, std::cerr);
}
