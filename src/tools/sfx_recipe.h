// brakmoor-sfx's recipe checking: a recipe's JSON objects read by key with refusals naming the pointer, note and chord names.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sfx_synth.h"

namespace bm::sfx::detail {

using json = nlohmann::json;
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kSr = kSampleRate;
inline constexpr double kMaxSeconds = 300;

std::string Escape(const std::string& key);

std::string Show(const json& j);

std::string Fmt(double v);

[[noreturn]] void Fail(const std::string& ptr, const std::string& reason);

double Number(const json& j, const std::string& ptr, double lo, double hi);

// A JSON object whose keys are read by name; Done() refuses any key nobody asked for.
class Obj {
 public:
  Obj(const json& j, std::string ptr) : j_(j), ptr_(std::move(ptr)) {
    if (!j.is_object()) Fail(ptr_, "expected an object, got " + Show(j));
  }
  const std::string& Ptr() const { return ptr_; }
  std::string Sub(const std::string& key) const { return ptr_ + "/" + Escape(key); }
  const json& Raw() const { return j_; }

  const json* Find(const std::string& key) {
    if (std::find(known_.begin(), known_.end(), key) == known_.end()) known_.push_back(key);
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  const json& Need(const std::string& key) {
    const json* v = Find(key);
    if (!v) Fail(ptr_, "missing key \"" + key + "\"");
    return *v;
  }
  double Num(const std::string& key, double def, double lo, double hi) {
    const json* v = Find(key);
    return v ? Number(*v, Sub(key), lo, hi) : def;
  }
  double NeedNum(const std::string& key, double lo, double hi) { return Number(Need(key), Sub(key), lo, hi); }
  int Int(const std::string& key, int def, int lo, int hi) {
    const json* v = Find(key);
    if (!v) return def;
    if (!v->is_number_integer()) Fail(Sub(key), "expected a whole number, got " + Show(*v));
    return static_cast<int>(Number(*v, Sub(key), lo, hi));
  }
  bool Bool(const std::string& key, bool def) {
    const json* v = Find(key);
    if (!v) return def;
    if (!v->is_boolean()) Fail(Sub(key), "expected true or false, got " + Show(*v));
    return v->get<bool>();
  }
  // A free text (a recipe's "about" line); only its type is checked.
  void Str(const std::string& key) {
    const json* v = Find(key);
    if (v && !v->is_string()) Fail(Sub(key), "expected a text, got " + Show(*v));
  }
  // One of a fixed set of words; returns its index.
  int Choice(const std::string& key, int def, const std::vector<std::string>& words) {
    const json* v = Find(key);
    if (!v) {
      if (def < 0) Fail(ptr_, "missing key \"" + key + "\"");
      return def;
    }
    if (v->is_string()) {
      auto it = std::find(words.begin(), words.end(), v->get<std::string>());
      if (it != words.end()) return static_cast<int>(it - words.begin());
    }
    std::string list;
    for (const auto& w : words) list += (list.empty() ? "" : ", ") + w;
    Fail(Sub(key), "expected one of " + list + ", got " + Show(*v));
  }
  void Done() const {
    for (const auto& item : j_.items()) {
      if (std::find(known_.begin(), known_.end(), item.key()) != known_.end()) continue;
      std::string list;
      for (const auto& k : known_) list += (list.empty() ? "" : ", ") + k;
      Fail(Sub(item.key()), "unknown key (expected one of: " + list + ")");
    }
  }

 private:
  const json& j_;
  std::string ptr_;
  std::vector<std::string> known_;
};

// "C4", "F#3", "Bb2" -> MIDI note number (A4 = 69); nothing if the text is not a note name.
std::optional<int> ParseNoteName(std::string_view s);

double MidiHz(double midi);

struct ChordShape {
  int root = 0;  // pitch class
  std::vector<int> intervals;
};

// "Am", "F", "G7", "Cmaj7", "Dsus4" -> root pitch class and intervals; nothing if not a chord name.
std::optional<ChordShape> ParseChordName(std::string_view s);

}  // namespace bm::sfx::detail
