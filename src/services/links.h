// Opening outside pages: only https addresses listed in data/config.json, each open logged.
#pragma once

#include <string>

namespace bm {

// An address the game may hand over: "https://", a host of ASCII letters, digits, hyphens and
// dots (labels of 1 to 63 characters, no hyphen at either end), then nothing or a rest that starts
// with '/', '?' or '#' and holds only printable ASCII without a backslash. Look-alike hosts,
// invisible and direction-changing characters and "\\" tricks all fail.
bool IsSafeHttpsAddress(const std::string& url);

// Hands url to the operating system's opener when it is an https address the configuration
// lists; otherwise refuses with a log line. True when it was handed over.
bool OpenLink(const std::string& url);

// An app with that package name is installed (walks the system's package list).
bool IsPackageInstalled(const std::string& package);

}  // namespace bm
