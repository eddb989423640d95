// brakmoor-mapart: the command-line front of the map ground generator (see tools/map_art.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/map_art.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return bm::RunMapArt(args, std::cerr);
}
