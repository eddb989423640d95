// brakmoor-atlas: the command-line front of the atlas packer (see tools/atlas_pack.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/atlas_pack.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return bm::RunAtlasTool(args, std::cerr);
}
