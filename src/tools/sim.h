// brakmoor-sim: runs the battle scene headless from a script of timed inputs and writes a trace.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace bm {

// Runs the simulator with command-line arguments (without the program name). Trace lines go to
// the trace file, or to `out` for "--trace -"; messages to `err`. Returns the exit status:
// 0 after a run, 2 for bad arguments, a missing file or broken data. With `processEndsAfter` (the
// command-line program) a finished run leaves its scene for the process's exit to reclaim instead
// of retiring every object one by one: everything worth keeping is saved and written by then.
int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool processEndsAfter = false);

struct GameData;
// Lets the game's "Show me" make demonstrations: the reference bot plays through the run's input path.
void InstallShowMe(std::shared_ptr<const GameData> data);

// Checks a script's text as --script would read it; false with "<name>:<line>: <reason>" when broken.
bool CheckSimScript(const std::string& text, const std::string& name, std::string& error);

}  // namespace bm
