// Opening outside pages: only https addresses listed in data/config.json, each open logged.
#pragma once

#include <string>

namespace bm {

// Hands url to the operating system's opener when it is an https address the configuration
// lists; otherwise refuses with a log line. True when it was handed over.
bool OpenLink(const std::string& url);

// An app with that package name is installed (walks the system's package list).
bool IsPackageInstalled(const std::string& package);

}  // namespace bm
