// Splices a new wave list into a map file's text: the waves' own span is found by a small scan of
// the JSON, so every other byte of the file (order, layout, numbers as written) stays as it was.
#include "tools/map_waves_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "battle/wave_text.h"

namespace bm {
namespace {

// A scan over text known to be valid JSON.
struct Scanner {
  const std::string& s;
  size_t at = 0;

  void Space() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
  }
  // A string starting at `at` (on its quote); returns its raw contents.
  std::string String() {
    const size_t start = ++at;
    while (at < s.size() && s[at] != '"') at += s[at] == '\\' ? 2 : 1;
    return s.substr(start, at++ - start);
  }
  // Skips one value of any kind.
  void Value() {
    if (at >= s.size()) return;
    if (s[at] == '"') {
      String();
      return;
    }
    if (s[at] == '{' || s[at] == '[') {
      int depth = 0;
      do {
        if (s[at] == '"') {
          String();
          continue;
        }
        if (s[at] == '{' || s[at] == '[') ++depth;
        if (s[at] == '}' || s[at] == ']') --depth;
        ++at;
      } while (at < s.size() && depth > 0);
      return;
    }
    while (at < s.size() && s[at] != ',' && s[at] != '}' && s[at] != ']' && s[at] != ' ' && s[at] != '\n' &&
           s[at] != '\r' && s[at] != '\t')
      ++at;
  }
};

// The key's column: the spaces before it on its line.
int LineIndent(const std::string& text, size_t keyQuote) {
  size_t lineStart = text.rfind('\n', keyQuote);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  int n = 0;
  for (size_t i = lineStart; i < keyQuote && text[i] == ' '; ++i) ++n;
  return n;
}

}  // namespace

std::string WavesJsonText(const CrateDataMap& waves, int indent) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const LisParaInWave& w : waves.parameterMap) {
    nlohmann::ordered_json wave = nlohmann::ordered_json::array();
    for (const ParameterSortEnemy& e : w.lisEnemySortInWave) {
      nlohmann::ordered_json entry;
      entry["kind"] = e.enemySort;
      entry["count"] = e.numberEnemy;
      // Through its shortest text, so 1.4f is written 1.4 and not 1.399999976158142.
      entry["spacing"] = std::strtod(ShortestReal(e.timeAppearEnemy).c_str(), nullptr);
      wave.push_back(std::move(entry));
    }
    list.push_back(std::move(wave));
  }
  const std::string body = list.dump(2);
  std::string out;
  const std::string pad(static_cast<size_t>(std::max(indent, 0)), ' ');
  for (char c : body) {
    out += c;
    if (c == '\n') out += pad;
  }
  return out;
}

bool ReplaceMapWaves(const std::string& text, const CrateDataMap& waves, std::string& out, std::string& error) {
  // The parser would stop at a NUL byte and accept what comes before it.
  if (text.find('\0') != std::string::npos || !nlohmann::json::accept(text)) return error = "not JSON", false;
  Scanner sc{text};
  sc.Space();
  if (sc.at >= text.size() || text[sc.at] != '{') return error = "not a JSON object", false;
  ++sc.at;
  while (true) {
    sc.Space();
    if (sc.at >= text.size() || text[sc.at] != '"') break;
    const size_t keyQuote = sc.at;
    const std::string key = sc.String();
    sc.Space();
    ++sc.at;  // ':'
    sc.Space();
    const size_t begin = sc.at;
    sc.Value();
    if (key == "waves") {
      std::string list = WavesJsonText(waves, LineIndent(text, keyQuote));
      // A file of CRLF lines gets CRLF lines.
      if (text.find("\r\n") != std::string::npos) {
        std::string crlf;
        for (char c : list) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        list = std::move(crlf);
      }
      out = text.substr(0, begin) + list + text.substr(sc.at);
      return true;
    }
    sc.Space();
    if (sc.at < text.size() && text[sc.at] == ',') ++sc.at;
  }
  return error = "has no top-level \"waves\" to replace", false;
}

}  // namespace bm
