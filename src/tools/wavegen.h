// brakmoor-wavegen: generates a map's wave list, prints its text form and can write it into the map file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace bm {

// Runs the generator with command-line arguments (without the program name). The text form goes
// to `out`, messages to `err`. Returns 0 on success, 2 for bad arguments or data, 1 when the
// generated list is refused or the map file cannot be written.
int RunWavegen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bm
