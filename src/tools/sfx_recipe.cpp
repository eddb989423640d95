// brakmoor-sfx's recipe checking: pointer escaping, value display, bounded numbers, note and chord names.
#include "tools/sfx_recipe.h"

#include "engine/json_text.h"

namespace bm::sfx::detail {

// Turns recipe values into bounded numbers, MIDI notes and chord shapes. Bad numbers go through
// Fail, which throws RecipeError with the JSON pointer. The two name parsers keep no state and
// return nothing on a mismatch, so the caller words the refusal.
std::string Escape(const std::string& key) { return JsonPointerToken(key); }

std::string Show(const json& j) {
  std::string s = j.dump();
  // 37 characters plus three dots keep the shown value within 40.
  return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

std::string Fmt(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

[[noreturn]] void Fail(const std::string& ptr, const std::string& reason) { throw RecipeError(ptr.empty() ? "/" : ptr, reason); }

double Number(const json& j, const std::string& ptr, double lo, double hi) {
  if (!j.is_number()) Fail(ptr, "expected a number, got " + Show(j));
  double v = j.get<double>();
  // The negated test also refuses NaN, which fails both comparisons.
  if (!(v >= lo && v <= hi)) Fail(ptr, "must be between " + Fmt(lo) + " and " + Fmt(hi) + ", is " + Fmt(v));
  return v;
}


std::optional<int> ParseNoteName(std::string_view s) {
  static constexpr int kClass[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return std::nullopt;
  int pc = kClass[s[0] - 'A'];
  size_t i = 1;
  if (s[i] == '#') pc++, i++;
  else if (s[i] == 'b') pc--, i++;
  // The length test comes first: "C#" stops there, before s[i] would read past the end.
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') return std::nullopt;
  // C4 gives 12 * 5 + 0 = 60. Accidentals don't wrap, so Cb4 is 59 and B#4 is 72.
  return 12 * (s[i] - '0' + 1) + pc;
}

double MidiHz(double midi) { return 440.0 * std::exp2((midi - 69.0) / 12.0); }


std::optional<ChordShape> ParseChordName(std::string_view s) {
  static const std::map<std::string, std::vector<int>, std::less<>> kQualities = {
      {"", {0, 4, 7}},        {"m", {0, 3, 7}},        {"7", {0, 4, 7, 10}},  {"m7", {0, 3, 7, 10}},
      {"maj7", {0, 4, 7, 11}}, {"dim", {0, 3, 6}},      {"aug", {0, 4, 8}},    {"sus2", {0, 2, 7}},
      {"sus4", {0, 5, 7}},     {"add9", {0, 4, 7, 14}}, {"6", {0, 4, 7, 9}},   {"m6", {0, 3, 7, 9}},
      {"5", {0, 7}}};
  static constexpr int kClass[] = {9, 11, 0, 2, 4, 5, 7};
  if (s.empty() || s[0] < 'A' || s[0] > 'G') return std::nullopt;
  ChordShape c;
  c.root = kClass[s[0] - 'A'];
  size_t i = 1;
  if (i < s.size() && s[i] == '#') c.root++, i++;
  else if (i < s.size() && s[i] == 'b') c.root--, i++;
  // The whole remainder must match: "F#m7" looks up "m7" and gets 0, 3, 7, 10.
  auto it = kQualities.find(s.substr(i));
  if (it == kQualities.end()) return std::nullopt;
  c.intervals = it->second;
  return c;
}

}  // namespace bm::sfx::detail
