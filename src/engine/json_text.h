// Strict JSON text reading shared by the data kit and the stored files (preferences, profile).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bm {

// A refusal: where (a JSON pointer, "" for the whole text) and why.
struct JsonTextError {
  std::string pointer;
  std::string reason;
};

// Parses text as exactly one JSON value followed only by white space (a NUL byte ends nothing: it
// is refused), nested at most maxDepth levels, with no number too large for a double. A key twice
// in one object is refused; with `merged` given it is merged instead so that no value goes down
// (two numbers keep the larger, two objects merge key by key, anything else keeps the first) and
// listed there. Throws JsonTextError.
nlohmann::json ParseJsonText(const std::string& text, int maxDepth, std::vector<JsonTextError>* merged = nullptr);

// One JSON pointer step for an object key: "~" becomes "~0" and "/" becomes "~1", so the key reads back as one step.
std::string JsonPointerToken(const std::string& key);

}  // namespace bm
