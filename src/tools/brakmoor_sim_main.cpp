// brakmoor-sim's entry point.
#include <iostream>

#include "tools/sim.h"

// Hands the arguments after the program name to RunSim and returns its result.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return bm::RunSim(args, std::cout, std::cerr, /*processEndsAfter=*/true);
}
