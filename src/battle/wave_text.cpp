// Writing and reading the wave text form that designers paste into maps and the generator prints.
#include "battle/wave_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace bm {
namespace {

// Converts wave records to the designers' text form and back. Writing goes from WaveText through
// WaveTextBlock to ShortestReal, so spacings survive a round trip exactly. ReadWaveText splits the
// text into lines and the lines into fields, parses each field strictly, and gathers entries into
// an open wave that is stored when it ends. The pieces are views into the caller's text, which
// must outlive them.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Empty pieces are kept: n separators give n + 1 parts, and an empty string gives one empty part.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool ReadInt(std::string_view field, int& out) {
  field = Trim(field);
  // from_chars does not accept a leading plus sign, so it is removed first.
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
  // The whole field must be used up, so "12x" is refused, as is a number too large for int.
  return ec == std::errc() && end == field.data() + field.size() && !field.empty();
}

bool ReadReal(std::string_view field, float& out) {
  // strtof needs a terminated string, which a view does not guarantee, hence the copy.
  std::string text(Trim(field));
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtof(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(out);
}

}  // namespace

std::string ShortestReal(float v) {
  char buf[32];
  // Nine significant digits are enough to restore any finite float. For 1.2f the first try gives
  // "1", which reads back differently, and the second gives "1.2".
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

std::string WaveTextBlock(int wIndex, const LisParaInWave& wave) {
  std::string text = "Wave" + std::to_string(wIndex) + "\n";
  for (const ParameterSortEnemy& e : wave.lisEnemySortInWave)
    text += std::to_string(e.enemySort) + ":" + std::to_string(e.numberEnemy) + ":" + ShortestReal(e.timeAppearEnemy) + "\n";
  return text;
}

std::string WaveText(const CrateDataMap& waves) {
  std::string text;
  for (size_t w = 0; w < waves.parameterMap.size(); ++w) text += WaveTextBlock(static_cast<int>(w) + 1, waves.parameterMap[w]);
  return text;
}

std::optional<CrateDataMap> ReadWaveText(const std::string& text, std::string& error) {
  error.clear();
  CrateDataMap data;
  LisParaInWave wave;
  bool open = false;
  auto close = [&] {
    // Empty waves are dropped here, so two "Wave" lines in a row add nothing and later waves move
    // up a number.
    if (open && !wave.lisEnemySortInWave.empty()) data.parameterMap.push_back(std::move(wave));
    wave = {};
    open = false;
  };
  const std::vector<std::string_view> lines = Split(text, '\n');
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    if (line.find("Wave") != std::string_view::npos) {
      close();
      continue;
    }
    if (line.empty()) continue;  // the text's last newline, or a blank line between blocks
    open = true;
    const std::vector<std::string_view> parts = Split(line, ':');
    if (parts.size() < 2) {
      close();
      continue;
    }
    ParameterSortEnemy entry;
    if (!ReadInt(parts[0], entry.enemySort))
      return error = where + "enemy kind \"" + std::string(Trim(parts[0])) + "\" is not a whole number", std::nullopt;
    if (!ReadInt(parts[1], entry.numberEnemy))
      return error = where + "count \"" + std::string(Trim(parts[1])) + "\" is not a whole number", std::nullopt;
    // "2:10" keeps the default spacing, but "2:10:" has an empty third field and is refused.
    // Fields after the third are ignored.
    if (parts.size() > 2 && !ReadReal(parts[2], entry.timeAppearEnemy))
      return error = where + "spacing \"" + std::string(Trim(parts[2])) + "\" is not a number", std::nullopt;
    wave.lisEnemySortInWave.push_back(entry);
  }
  // The last wave has no "Wave" line after it to store it.
  close();
  return data;
}

}  // namespace bm
