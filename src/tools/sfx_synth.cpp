// brakmoor-sfx's synthesiser: recipe checking, oscillators, envelopes, filters, effects, the sequencer, WAV output.
//
// Sections: recipe checking | dsp | voices | sounds | music | output and analysis | command line
#include "tools/sfx_synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>

namespace bm::sfx {

// Turns a JSON recipe into a mono clip and writes it as a 16-bit WAV. RunSfx takes each file
// through RenderRecipeFile and RenderRecipe, which parse the whole recipe into plain structs
// before a sample is computed; the renderers rely on the ranges checked there. A recipe error is
// thrown as RecipeError with the JSON pointer of the offending value, and RenderRecipeFile turns
// it into a message. Both renderers build notes with RenderNote, sum them into a track, run that
// track's echo and reverb, add it to the mix, then apply master effects, offset removal, edge
// treatment and, last, normalising. Random numbers come from seeds derived from the recipe's seed
// and a note's place, so the same recipe repeats its noise.
RecipeError::RecipeError(std::string p, std::string r)
    : std::runtime_error(p + ": " + r), pointer(std::move(p)), reason(std::move(r)) {}

namespace {

using json = nlohmann::json;
constexpr double kPi = std::numbers::pi;
// The rate as a double, so that dividing by it is floating-point arithmetic.
constexpr double kSr = kSampleRate;
// Upper limit in seconds for sweep times, vibrato delays, layer durations and the summed sections
// of a song. A sound's own length has a tighter limit in ParseSound.
constexpr double kMaxSeconds = 300;

// ---------------------------------------------------------------- recipe checking

std::string Escape(const std::string& key) {
  // Makes a key fit for a JSON pointer, where '/' separates levels and '~' starts an escape.
  // Working character by character keeps the '~' of an inserted escape from being escaped again:
  // "a/b~c" becomes "a~1b~0c".
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// Quotes a value in an error message in at most 40 characters; longer text keeps its first 37 and
// gets three dots.
std::string Show(const json& j) {
  std::string s = j.dump();
  return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

// Stream formatting drops trailing zeros, so a limit reads "300" in a message where std::to_string
// would give "300.000000".
std::string Fmt(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

// The root's pointer is the empty string, which would leave a gap in the message, so it is shown
// as "/". [[noreturn]] is what lets Choice and RenderRecipe end in a call to this without a return
// value.
[[noreturn]] void Fail(const std::string& ptr, const std::string& reason) { throw RecipeError(ptr.empty() ? "/" : ptr, reason); }

double Number(const json& j, const std::string& ptr, double lo, double hi) {
  if (!j.is_number()) Fail(ptr, "expected a number, got " + Show(j));
  double v = j.get<double>();
  // The test is written as "not inside" instead of "below or above" so that a NaN, which fails
  // every comparison, is refused too. Both limits are allowed values.
  if (!(v >= lo && v <= hi)) Fail(ptr, "must be between " + Fmt(lo) + " and " + Fmt(hi) + ", is " + Fmt(v));
  return v;
}

// A JSON object whose keys are read by name; Done() refuses any key nobody asked for.
class Obj {
 public:
  // Keeps a reference to the JSON, not a copy, so the document must outlive this object. The error
  // uses ptr_ because ptr has already been moved from.
  Obj(const json& j, std::string ptr) : j_(j), ptr_(std::move(ptr)) {
    if (!j.is_object()) Fail(ptr_, "expected an object, got " + Show(j));
  }
  const std::string& Ptr() const { return ptr_; }
  // Pointer of a child, whether or not it exists. With the root's empty pointer, Sub("length")
  // gives "/length".
  std::string Sub(const std::string& key) const { return ptr_ + "/" + Escape(key); }
  const json& Raw() const { return j_; }

  // Looking a key up is also what declares it legal: it is remembered even when absent, so Done()
  // can accept it and list it as a choice. An optional key must therefore be asked for on every
  // path that allows it. The result points into the JSON document.
  const json* Find(const std::string& key) {
    if (std::find(known_.begin(), known_.end(), key) == known_.end()) known_.push_back(key);
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  // A missing key is reported against the object that should hold it, since the key itself has no
  // place in the document.
  const json& Need(const std::string& key) {
    const json* v = Find(key);
    if (!v) Fail(ptr_, "missing key \"" + key + "\"");
    return *v;
  }
  // The default is returned without a range check. Callers use this for values a recipe cannot
  // write: a layer's "duration" accepts 0 and up, yet defaults to -1 for "until the clip's end".
  double Num(const std::string& key, double def, double lo, double hi) {
    const json* v = Find(key);
    return v ? Number(*v, Sub(key), lo, hi) : def;
  }
  double NeedNum(const std::string& key, double lo, double hi) { return Number(Need(key), Sub(key), lo, hi); }
  int Int(const std::string& key, int def, int lo, int hi) {
    const json* v = Find(key);
    if (!v) return def;
    // A number written with a fraction is refused even when it is whole, so 4.0 fails where 4
    // passes. The range check below runs before the cast, which keeps the result within int.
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
      // A negative default marks the key as required.
      if (def < 0) Fail(ptr_, "missing key \"" + key + "\"");
      return def;
    }
    // A value that is not a string and a word that is not in the list both fall through to the
    // same error. Callers cast the returned index straight to an enum, so the order of words must
    // match the order of the enumerators.
    if (v->is_string()) {
      auto it = std::find(words.begin(), words.end(), v->get<std::string>());
      if (it != words.end()) return static_cast<int>(it - words.begin());
    }
    std::string list;
    for (const auto& w : words) list += (list.empty() ? "" : ", ") + w;
    Fail(Sub(key), "expected one of " + list + ", got " + Show(*v));
  }
  // Call this after the last lookup, because a key read later would still count as unknown. It
  // stops at the first stranger and lists the known keys in the order they were asked for.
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
  // Keys asked for so far, without repeats, in the order of their first lookup.
  std::vector<std::string> known_;
};

// "C4", "F#3", "Bb2" -> MIDI note number (A4 = 69); nothing if the text is not a note name.
std::optional<int> ParseNoteName(std::string_view s) {
  // Semitones above C, indexed by letter from A, which is why the row starts at 9.
  static constexpr int kClass[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return std::nullopt;
  int pc = kClass[s[0] - 'A'];
  size_t i = 1;
  if (s[i] == '#') pc++, i++;
  else if (s[i] == 'b') pc--, i++;
  // Exactly one octave digit must remain after the accidental. The length is tested first, so "C#"
  // is refused before s[i] would be read past its end.
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') return std::nullopt;
  // "F#3": F is 5, the sharp makes 6, and 12 * (3 + 1) + 6 = 54. The class may step outside 0 to
  // 11 and still come out right: "Cb4" is 60 - 1 = 59, the same key as "B3".
  return 12 * (s[i] - '0' + 1) + pc;
}

// Twelve semitones double the frequency: 69 gives 440 Hz, 57 gives 220 Hz.
double MidiHz(double midi) { return 440.0 * std::exp2((midi - 69.0) / 12.0); }

// The root is not wrapped after an accidental, so "Cb" holds -1 and "B#" holds 12; VoiceChord
// folds it into one octave.
struct ChordShape {
  int root = 0;  // pitch class
  std::vector<int> intervals;
};

// "Am", "F", "G7", "Cmaj7", "Dsus4" -> root pitch class and intervals; nothing if not a chord name.
std::optional<ChordShape> ParseChordName(std::string_view s) {
  // Intervals are semitones above the root. The transparent comparator std::less<> allows the
  // lookup below to use a string_view without building a string.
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
  // The accidental has to be taken off before the quality is looked up: "Bbm" becomes root 10 and
  // "m". Whatever is left must match a quality in full; nothing left means a major chord.
  if (i < s.size() && s[i] == '#') c.root++, i++;
  else if (i < s.size() && s[i] == 'b') c.root--, i++;
  auto it = kQualities.find(s.substr(i));
  if (it == kQualities.end()) return std::nullopt;
  c.intervals = it->second;
  return c;
}

// ---------------------------------------------------------------- dsp

// splitmix64: small, fast and the same on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  // The state moves on by a fixed constant and the output is a scrambled copy of it, so a
  // generator is fully determined by its seed and the number of calls made.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Takes the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The result
  // lies from 0 up to but not including 1.
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Signed() { return Uniform() * 2.0 - 1.0; }

 private:
  uint64_t state_;
};

// Folds up to three numbers into one seed. Each goes in with its own constant, so (1, 2) and (2,
// 1) start different streams. Small neighbouring inputs such as layer 1 and layer 2 are spread
// apart by two rounds of the generator. Changing a constant changes the noise of each recipe.
uint64_t MixSeed(uint64_t a, uint64_t b, uint64_t c = 0) {
  Rng r(a * 0x100000001B3ull ^ (b + 0x632BE59BD9B4E019ull) ^ (c * 0xD6E8FEB86659FD93ull));
  r.Next();
  return r.Next();
}

// ParseSweep and ParseFilter cast a word's index to this, so the order must stay exp, smooth,
// linear.
enum class Curve { Exp, Smooth, Linear };

// A value gliding from `from` to `to` over `time` seconds (0: over the whole note or clip).
struct Sweep {
  double from = 440, to = 440, time = 0;
  Curve curve = Curve::Exp;
  // Exp moves by equal ratios, which the ear hears as an even glide: halfway from 150 to 45 Hz is
  // sqrt(150 * 45), about 82 Hz, where Linear gives 97.5. Smooth eases the time first and then
  // uses the same ratio formula, so both need ends above zero; ParseHz sees to that for recipe
  // values. Past the glide's time the value stays at `to`.
  double At(double t, double span) const {
    if (from == to) return from;
    double len = time > 0 ? time : span;
    // With neither a time nor a span there is nothing to glide over, so the end value applies at
    // once instead of dividing by zero.
    double u = len > 0 ? std::clamp(t / len, 0.0, 1.0) : 1.0;
    if (curve == Curve::Smooth) u = u * u * (3 - 2 * u);
    if (curve == Curve::Linear) return from + (to - from) * u;
    return from * std::pow(to / from, u);
  }
  // Scales both ends, which keeps their ratio and so the musical size of the glide; time and curve
  // are unchanged.
  Sweep Scaled(double k) const {
    Sweep s = *this;
    s.from *= k;
    s.to *= k;
    return s;
  }
};

// Attack, decay to the sustain level, hold while the gate is open, release after it.
struct Envelope {
  double a = 0.002, d = 0, s = 1, r = 0.01, curve = 1;
  // Bends the falling stages: u runs from 1 to 0, and a curve above 1 drops quickly and then
  // lingers. Halfway down, curve 2 gives 0.25 instead of 0.5. The default of 1 skips the pow call.
  double Shape(double u) const { return curve == 1 ? u : std::pow(u, curve); }
  // Level while the gate is open. Stages of length zero are passed over by the strict comparisons,
  // so neither division meets a zero for t of 0 or more.
  double Held(double t) const {
    if (t < a) return t / a;
    t -= a;
    if (t < d) return s + (1 - s) * Shape(1 - t / d);
    return s;
  }
  // The release starts from whatever level the envelope had when the gate closed, not from the
  // sustain level. With a 0.1 s attack and a 0.05 s gate it falls from 0.5, so a note cut short
  // does not jump.
  double Level(double t, double gate) const {
    if (t < gate) return Held(t);
    if (r <= 0) return 0;
    double u = (t - gate) / r;
    return u >= 1 ? 0 : Held(gate) * Shape(1 - u);
  }
};

// Lowpass and Highpass are the one-pole kinds and take no notice of q; the others share the
// state-variable filter.
enum class FilterType { Lowpass, Highpass, Bandpass, SvLowpass, SvHighpass, Notch };
// Same order as FilterType, since ParseFilter casts the index.
const std::vector<std::string> kFilterNames = {"lowpass", "highpass", "bandpass", "svlowpass", "svhighpass", "notch"};

struct FilterParams {
  FilterType type = FilterType::Lowpass;
  Sweep cutoff;
  double q = 0.707;
};

// One-pole filters for gentle slopes; a state-variable filter (trapezoidal form, stable while its cutoff
// moves) for resonant low/high/band/notch. Coefficients follow the sweep every 8 samples.
void ApplyFilter(const FilterParams& f, std::vector<float>& buf, double span) {
  const bool onePole = f.type == FilterType::Lowpass || f.type == FilterType::Highpass;
  const double k = 1.0 / f.q;
  double z = 0, ic1 = 0, ic2 = 0;
  double a = 0, a1 = 0, a2 = 0, a3 = 0;
  for (size_t i = 0; i < buf.size(); ++i) {
    // True for the first sample as well, so the coefficients are set before they are used. The
    // filter's memory in z, ic1 and ic2 carries over from one refresh to the next.
    if (i % 8 == 0) {
      // The upper limit keeps the tangent's argument at 0.45 pi or less. At pi / 2, half the
      // sample rate, g would run off to infinity.
      double fc = std::clamp(f.cutoff.At(static_cast<double>(i) / kSr, span), 10.0, kSr * 0.45);
      if (onePole) {
        a = 1.0 - std::exp(-2.0 * kPi * fc / kSr);
      } else {
        double g = std::tan(kPi * fc / kSr);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
      }
    }
    double x = buf[i];
    double y;
    if (onePole) {
      // The low-pass moves a fraction of the remaining distance at each sample; the high-pass is
      // what the low-pass leaves behind.
      z += a * (x - z);
      y = f.type == FilterType::Lowpass ? z : x - z;
    } else {
      double v3 = x - ic2;
      double v1 = a1 * ic1 + a2 * v3;
      double v2 = ic2 + a2 * ic1 + a3 * v3;
      // v1 and v2 are the integrators' outputs midway through a trapezoidal step, so the stored
      // state is that midpoint doubled minus the old state.
      ic1 = 2 * v1 - ic1;
      ic2 = 2 * v2 - ic2;
      switch (f.type) {
        case FilterType::SvLowpass: y = v2; break;
        case FilterType::SvHighpass: y = x - k * v1 - v2; break;
        // v1 peaks at q times the input; multiplying by k = 1 / q brings the peak back to 1. A
        // higher q therefore narrows the band without making its centre louder.
        case FilterType::Bandpass: y = k * v1; break;
        default: y = x - k * v1; break;  // notch
      }
    }
    buf[i] = static_cast<float>(y);
  }
}

struct Crush {
  int bits = 0;     // 0: off
  double rate = 0;  // sample-and-hold rate in Hz, 0: off
};
struct Echo {
  double delay = 0, feedback = 0.35, mix = 0.4;
};
struct Reverb {
  double mix = 0, size = 0.5, damp = 0.3;
};

// Effects that belong to one note (filters, distortion, bit-crush) ...
struct NoteFx {
  std::vector<FilterParams> filters;
  double drive = 0;
  Crush crush;
};
// ... and effects that belong to a whole track (echo, reverb).
struct BusFx {
  Echo echo;
  Reverb reverb;
};

// The order shapes the sound: filters run first, so drive distorts what they leave, and the crush
// steps are not smoothed by a filter afterwards. span is the time over which a filter sweep with
// time 0 runs.
void ApplyNoteFx(const NoteFx& fx, std::vector<float>& buf, double span) {
  for (const auto& f : fx.filters) ApplyFilter(f, buf, span);
  if (fx.drive > 0) {
    // Dividing by tanh(g) keeps a full-scale sample at full scale while quieter ones are lifted.
    // With drive 1, g is 2, and 0.5 becomes tanh(1) / tanh(2), about 0.79.
    const double g = 1.0 + fx.drive, norm = 1.0 / std::tanh(g);
    for (float& x : buf) x = static_cast<float>(std::tanh(g * x) * norm);
  }
  if (fx.crush.rate > 0) {
    // Starts at 1 so that the very first sample is taken, not a held zero. With a step of 0.25,
    // samples 0, 3, 7 and 11 are taken and each is repeated until the next.
    double acc = 1.0, held = 0;
    const double step = fx.crush.rate / kSr;
    for (float& x : buf) {
      acc += step;
      if (acc >= 1.0) acc -= 1.0, held = x;
      x = static_cast<float>(held);
    }
  }
  if (fx.crush.bits > 0) {
    // One bit goes to the sign: 8 bits give steps of 1/128, and 1 bit leaves -1, 0 and 1.
    const double levels = std::exp2(fx.crush.bits - 1);
    for (float& x : buf) x = static_cast<float>(std::round(x * levels) / levels);
  }
}

void ApplyEcho(const Echo& e, std::vector<float>& buf) {
  const size_t d = static_cast<size_t>(std::lround(e.delay * kSr));
  // A zero-length line would make the modulo below divide by zero.
  if (d == 0 || e.mix <= 0) return;
  std::vector<float> line(d, 0.0f);
  size_t pos = 0;
  for (float& x : buf) {
    // Read before writing: the slot still holds the value from exactly d samples ago. What goes
    // back in is the dry input plus the fed-back part, so with feedback 0.35 and mix 0.4 the
    // repeats come at 0.4, 0.14 and 0.049. The buffer does not grow, so repeats beyond its end are
    // dropped.
    float delayed = line[pos];
    line[pos] = static_cast<float>(x + e.feedback * delayed);
    pos = (pos + 1) % d;
    x = static_cast<float>(x + e.mix * delayed);
  }
}

// A small room: four damped feedback combs in parallel, then two all-passes to thicken the echoes.
void ApplyReverb(const Reverb& r, std::vector<float>& buf) {
  if (r.mix <= 0) return;
  static constexpr double kCombMs[] = {29.7, 37.1, 41.1, 43.7};
  static constexpr double kAllpassMs[] = {5.0, 1.7};
  // Size stretches the comb delays from 0.6 to 1.4 times their listed length and raises the
  // feedback from 0.72 to 0.92. That stays below 1, so the tail dies away. The all-pass delays are
  // left unscaled.
  const double scale = 0.6 + 0.8 * r.size;
  const double feedback = 0.72 + 0.2 * r.size;
  struct Line {
    std::vector<double> data;
    size_t pos = 0;
    double low = 0;
  };
  std::vector<Line> combs, passes;
  // The smallest scale still leaves hundreds of samples in a line, so the modulo by its size
  // cannot meet zero. At size 0.5 the first comb holds 1309 samples.
  for (double ms : kCombMs) combs.push_back({std::vector<double>(static_cast<size_t>(ms * scale * kSr / 1000), 0.0)});
  for (double ms : kAllpassMs) passes.push_back({std::vector<double>(static_cast<size_t>(ms * kSr / 1000), 0.0)});
  for (float& x : buf) {
    // A quarter of the input goes to each comb, because the outputs of all four are summed.
    double in = x * 0.25, wet = 0;
    for (auto& c : combs) {
      double out = c.data[c.pos];
      // A low-pass inside the feedback loop: on each trip round the high tones lose more than the
      // low ones, as they do in a furnished room. Damp 0 turns it off.
      c.low = out * (1 - r.damp) + c.low * r.damp;
      c.data[c.pos] = in + c.low * feedback;
      c.pos = (c.pos + 1) % c.data.size();
      wet += out;
    }
    for (auto& p : passes) {
      double delayed = p.data[p.pos];
      double v = wet + 0.6 * delayed;
      p.data[p.pos] = v;
      p.pos = (p.pos + 1) % p.data.size();
      // Together with v above this forms an all-pass: it spreads each echo in time but leaves the
      // balance of frequencies alone.
      wet = delayed - 0.6 * v;
    }
    x = static_cast<float>(x + r.mix * wet);
  }
}

// Echo comes first so that its repeats are heard in the room as well.
void ApplyBusFx(const BusFx& fx, std::vector<float>& buf) {
  if (fx.echo.delay > 0) ApplyEcho(fx.echo, buf);
  ApplyReverb(fx.reverb, buf);
}

// Removes any constant offset (a one-pole high-pass near 8 Hz).
void DcBlock(std::vector<float>& buf) {
  // The difference between neighbouring samples cancels a constant; feeding back r, about 0.9989,
  // of the last output restores nearly everything above the cut-off. The closer r is to 1, the
  // lower the cut-off.
  const double r = 1.0 - 2.0 * kPi * 8.0 / kSr;
  double x1 = 0, y1 = 0;
  for (float& x : buf) {
    double y = x - x1 + r * y1;
    x1 = x;
    y1 = y;
    x = static_cast<float>(y);
  }
}

// Scales up as well as down, so a quiet mix is raised to the target. -1 dB means a peak of about
// 0.891. A silent buffer is left alone, since there is no peak to divide by.
void Normalise(std::vector<float>& buf, double peakDb) {
  float peak = 0;
  for (float x : buf) peak = std::max(peak, std::abs(x));
  if (peak <= 0) return;
  const double k = std::pow(10.0, peakDb / 20.0) / peak;
  for (float& x : buf) x = static_cast<float>(x * k);
}

// ---------------------------------------------------------------- voices

enum class Osc { Sine, Square, Saw, Triangle, Noise, Pink, Brown, Dust };
// Same order as Osc, since ParseVoice casts the index.
const std::vector<std::string> kOscNames = {"sine", "square", "saw", "triangle", "noise", "pink", "brown", "dust"};
bool IsNoise(Osc o) { return o == Osc::Noise || o == Osc::Pink || o == Osc::Brown || o == Osc::Dust; }

struct Vibrato {
  double rate = 0, depth = 0, delay = 0;  // Hz, semitones, seconds before it fades in
};
struct Tremolo {
  double rate = 0, depth = 0;  // Hz, 0..1
  bool random = false;         // wander between random levels instead of a sine
};
struct Fm {
  double ratio = 1, index = 0;  // modulator frequency / carrier frequency, phase deviation in cycles
};

// One synth voice: what a sound layer or a music instrument plays.
struct Voice {
  Osc osc = Osc::Sine;
  double duty = 0.5;
  double density = 200;  // crackle grains per second for "dust"
  Vibrato vibrato;
  Tremolo am;
  Fm fm;
  int unison = 1;
  double detune = 0;  // cents, spread across the unison voices
  Envelope env;
  double gain = 1;
  NoteFx fx;
};

// Band-limited edges for the saw and square (polynomial correction near each discontinuity).
double Blep(double t, double dt) {
  // t is the phase since the jump and dt the phase covered by one sample, so the correction
  // touches just the sample on either side. At t = 0 it returns -1, which turns the saw's -1 into
  // 0, the middle of its jump. dt must stay below 0.5 or the two zones would overlap.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double Wave(Osc osc, double p, double dt, double duty) {
  switch (osc) {
    case Osc::Sine: return std::sin(2.0 * kPi * p);
    case Osc::Saw: return 2.0 * p - 1.0 - Blep(p, dt);
    // Runs from -1 at phase 0 through 1 at 0.5 and back. It has corners but no jumps, so it gets
    // no edge correction.
    case Osc::Triangle: return 1.0 - 4.0 * std::abs(p - 0.5);
    default: {  // square with duty, offset so it carries no DC
      double v = p < duty ? 1.0 : -1.0;
      v += Blep(p, dt);
      // Shifts the phase so that the falling edge at `duty` lands on zero, where Blep expects a
      // jump. The rising edge at phase 0 was handled above.
      double q = p + 1.0 - duty;
      v -= Blep(q - std::floor(q), dt);
      // Subtracts the average. With duty 0.25 the levels become 1.5 and -0.5, and 0.25 * 1.5 -
      // 0.75 * 0.5 = 0.
      return v - (2.0 * duty - 1.0);
    }
  }
}

// Renders one note (or a chord: several pitches through one envelope and filter chain). Its length is
// the gate plus the release.
std::vector<float> RenderNote(const Voice& v, const std::vector<Sweep>& pitches, double gate, uint64_t seed) {
  const double len = std::max(0.0, gate) + v.env.r;
  // At least one sample, so a note with no gate and no release still yields a buffer.
  const size_t n = std::max<size_t>(1, static_cast<size_t>(std::lround(len * kSr)));
  std::vector<float> out(n);
  Rng rng(seed);

  struct Partial {
    const Sweep* pitch;
    double detune, phase, modPhase;
  };
  // One entry for each pitch and unison copy. Each points into `pitches`, which outlives the loop.
  // The list stays empty for noise, which has no pitch.
  std::vector<Partial> partials;
  if (!IsNoise(v.osc)) {
    for (const auto& p : pitches) {
      for (int u = 0; u < v.unison; ++u) {
        // Spreads the copies evenly over plus and minus detune: three voices at 10 cents sit at
        // -10, 0 and +10. The single-voice case is split off because it would divide by zero.
        double cents = v.unison > 1 ? v.detune * (2.0 * u / (v.unison - 1) - 1.0) : 0.0;
        // Unison copies start at random phases so that they do not begin stacked in step; a single
        // voice starts at phase 0. These draws come before those for tremolo and noise, and
        // changing that order changes how existing recipes sound.
        partials.push_back({&p, std::exp2(cents / 1200.0), v.unison > 1 ? rng.Uniform() : 0.0, 0.0});
      }
    }
  }
  // Partials out of step add up in power, not in amplitude, so the sum is divided by the square
  // root of their number: four partials are scaled by 0.5.
  const double norm = partials.empty() ? 1.0 : 1.0 / std::sqrt(static_cast<double>(partials.size()));
  double b0 = 0, b1 = 0, b2 = 0, brown = 0, grain = 0;  // noise colouring
  // A crackle falls to about a third in 1.2 ms, some 53 samples.
  static const double kGrainDecay = std::exp(-1.0 / (0.0012 * kSr));
  double tremFrom = 1, tremTo = 1 - v.am.depth * rng.Uniform();
  long tremSegment = 0;

  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSr;
    double s = 0;
    if (IsNoise(v.osc)) {
      double w = rng.Signed();
      switch (v.osc) {
        case Osc::Noise: s = w; break;
        case Osc::Pink:
          // Three leaky sums with different memories are added up; together they approximate a
          // spectrum that falls with frequency more gently than a single one would.
          b0 = 0.99765 * b0 + w * 0.0990460;
          b1 = 0.96300 * b1 + w * 0.2965164;
          b2 = 0.57000 * b2 + w * 1.0526913;
          s = (b0 + b1 + b2 + w * 0.1848) * 0.25;
          break;
        case Osc::Brown:
          // Dividing by 1.02 makes the running sum leak, which holds it between -1 and 1; a plain
          // sum of noise would drift without limit.
          brown = (brown + 0.02 * w) / 1.02;
          s = brown * 3.5;
          break;
        default:  // dust: sparse crackles, each a grain of noise dying away within a few milliseconds
          // The chance per sample is density divided by the sample rate, so on average `density`
          // grains start each second. A new grain replaces the old one's strength instead of
          // adding to it.
          if (rng.Uniform() < v.density / kSr) grain = 0.3 + 0.7 * rng.Uniform();
          grain *= kGrainDecay;
          s = w * grain;
          break;
      }
    } else {
      double vib = 1.0;
      if (v.vibrato.depth > 0) {
        // After the delay the vibrato grows to full depth over 0.15 s; with no delay it is at full
        // depth from the start.
        double ramp = v.vibrato.delay > 0 ? std::clamp((t - v.vibrato.delay) / 0.15, 0.0, 1.0) : 1.0;
        vib = std::exp2(v.vibrato.depth * ramp * std::sin(2.0 * kPi * v.vibrato.rate * t) / 12.0);
      }
      for (auto& p : partials) {
        // len includes the release, so a sweep without a time of its own goes on gliding while the
        // note fades.
        const double f = p.pitch->At(t, len) * p.detune * vib;
        // The cap keeps the step below half a cycle per sample, which Blep needs. A pitch beyond
        // it is held there.
        const double dt = std::min(f / kSr, 0.49);
        double ph = p.phase;
        if (v.fm.index > 0) {
          p.modPhase += f * v.fm.ratio / kSr;
          p.modPhase -= std::floor(p.modPhase);
          // Modulation shifts a copy of the phase, so the carrier's own phase advances
          // undisturbed. The copy is wrapped afterwards because Wave expects 0 to 1.
          ph += v.fm.index * std::sin(2.0 * kPi * p.modPhase);
          ph -= std::floor(ph);
        }
        s += Wave(v.osc, ph, dt, v.duty);
        p.phase += dt;
        p.phase -= std::floor(p.phase);
      }
      s *= norm;
    }
    double amp = v.env.Level(t, gate);
    if (v.am.depth > 0 && v.am.rate > 0) {
      if (v.am.random) {
        const double pos = t * v.am.rate;
        // Each segment starts at the level the last one ended on, so the random tremolo moves in
        // straight lines without jumps. At 4 Hz a new target is drawn every quarter second.
        while (static_cast<long>(pos) > tremSegment) {
          tremFrom = tremTo;
          tremTo = 1 - v.am.depth * rng.Uniform();
          ++tremSegment;
        }
        const double u = pos - std::floor(pos);
        amp *= tremFrom + (tremTo - tremFrom) * u;
      } else {
        // Starts at full level and dips to 1 - depth halfway through each cycle, so the tremolo
        // does not push a note above its envelope.
        amp *= 1.0 - v.am.depth * (0.5 - 0.5 * std::cos(2.0 * kPi * v.am.rate * t));
      }
    }
    out[i] = static_cast<float>(s * amp);
  }
  // Effects act on the note after its envelope, so drive bites less as the note fades. Gain
  // follows them and thus changes loudness without changing the distortion.
  ApplyNoteFx(v.fx, out, len);
  if (v.gain != 1)
    for (float& x : out) x = static_cast<float>(x * v.gain);
  return out;
}

// Adds to what is already there, so overlapping notes sum. Whatever runs past the end of dst is
// dropped, and a negative start is moved to 0.
void AddAt(std::vector<float>& dst, const std::vector<float>& src, double startSeconds, double gain) {
  const size_t off = static_cast<size_t>(std::lround(std::max(0.0, startSeconds) * kSr));
  for (size_t i = 0; i < src.size() && off + i < dst.size(); ++i) dst[off + i] += static_cast<float>(src[i] * gain);
}

// --- parsing voices and effects

double ParseHz(const json& j, const std::string& ptr) {
  // Every accepted value is above zero, which the ratio in Sweep::At depends on.
  if (j.is_string()) {
    auto midi = ParseNoteName(j.get<std::string>());
    if (!midi) Fail(ptr, "expected a frequency in Hz or a note name like \"A4\" or \"F#3\", got " + Show(j));
    return MidiHz(*midi);
  }
  return Number(j, ptr, 1, 20000);
}

Sweep ParseSweep(const json& j, const std::string& ptr) {
  Sweep s;
  // A bare number or note name is shorthand for a constant pitch.
  if (!j.is_object()) {
    s.from = s.to = ParseHz(j, ptr);
    return s;
  }
  Obj o(j, ptr);
  s.from = ParseHz(o.Need("from"), o.Sub("from"));
  // Without a "to" the value stays put, and At() returns early.
  s.to = o.Find("to") ? ParseHz(*o.Find("to"), o.Sub("to")) : s.from;
  s.time = o.Num("time", 0, 0, kMaxSeconds);
  s.curve = static_cast<Curve>(o.Choice("curve", 0, {"exp", "smooth", "linear"}));
  o.Done();
  return s;
}

FilterParams ParseFilter(const json& j, const std::string& ptr) {
  Obj o(j, ptr);
  FilterParams f;
  f.type = static_cast<FilterType>(o.Choice("type", -1, kFilterNames));
  f.cutoff.from = ParseHz(o.Need("from"), o.Sub("from"));
  f.cutoff.to = o.Find("to") ? ParseHz(*o.Find("to"), o.Sub("to")) : f.cutoff.from;
  f.cutoff.time = o.Num("time", 0, 0, kMaxSeconds);
  f.cutoff.curve = static_cast<Curve>(o.Choice("curve", 0, {"exp", "smooth", "linear"}));
  f.q = o.Num("q", 0.707, 0.3, 30);
  o.Done();
  return f;
}

// Reads its keys from the caller's object and leaves Done() to the caller, which has more keys to
// look up. ParseBusFx and ParseVoice follow the same rule.
void ParseNoteFx(Obj& o, NoteFx& fx) {
  if (const json* f = o.Find("filter")) {
    if (f->is_array()) {
      for (size_t i = 0; i < f->size(); ++i) fx.filters.push_back(ParseFilter((*f)[i], o.Sub("filter") + "/" + std::to_string(i)));
    } else {
      fx.filters.push_back(ParseFilter(*f, o.Sub("filter")));
    }
  }
  fx.drive = o.Num("drive", 0, 0, 50);
  if (const json* c = o.Find("crush")) {
    Obj co(*c, o.Sub("crush"));
    // The default 0 switches the step off and lies outside the range a recipe may write; the rate
    // works the same way. Leaving a key out is how it is turned off.
    fx.crush.bits = co.Int("bits", 0, 1, 16);
    fx.crush.rate = co.Num("rate", 0, 100, kSr);
    co.Done();
  }
}

void ParseBusFx(Obj& o, BusFx& fx) {
  if (const json* e = o.Find("echo")) {
    Obj eo(*e, o.Sub("echo"));
    fx.echo.delay = eo.NeedNum("delay", 0.001, 4);
    // Kept under 1 so that each repeat is weaker than the one before.
    fx.echo.feedback = eo.Num("feedback", 0.35, 0, 0.95);
    fx.echo.mix = eo.Num("mix", 0.4, 0, 1);
    eo.Done();
  }
  if (const json* r = o.Find("reverb")) {
    Obj ro(*r, o.Sub("reverb"));
    fx.reverb.mix = ro.NeedNum("mix", 0, 2);
    fx.reverb.size = ro.Num("size", 0.5, 0, 1);
    fx.reverb.damp = ro.Num("damp", 0.3, 0, 0.95);
    ro.Done();
  }
}

// The voice keys shared by sound layers and music instruments (everything but pitch and timing).
void ParseVoice(Obj& o, Voice& v) {
  v.osc = static_cast<Osc>(o.Choice("osc", -1, kOscNames));
  v.duty = o.Num("duty", 0.5, 0.02, 0.98);
  v.density = o.Num("density", 200, 0.1, 20000);
  if (const json* j = o.Find("vibrato")) {
    Obj vo(*j, o.Sub("vibrato"));
    v.vibrato.rate = vo.NeedNum("rate", 0, 100);
    v.vibrato.depth = vo.NeedNum("depth", 0, 24);
    v.vibrato.delay = vo.Num("delay", 0, 0, kMaxSeconds);
    vo.Done();
  }
  if (const json* j = o.Find("am")) {
    Obj ao(*j, o.Sub("am"));
    v.am.rate = ao.NeedNum("rate", 0.01, 5000);
    v.am.depth = ao.NeedNum("depth", 0, 1);
    v.am.random = ao.Bool("random", false);
    ao.Done();
  }
  if (const json* j = o.Find("fm")) {
    Obj fo(*j, o.Sub("fm"));
    v.fm.ratio = fo.NeedNum("ratio", 0.01, 32);
    v.fm.index = fo.NeedNum("index", 0, 20);
    fo.Done();
  }
  if (const json* j = o.Find("unison")) {
    Obj uo(*j, o.Sub("unison"));
    v.unison = uo.Int("voices", 1, 1, 8);
    // 10 cents applies when a "unison" object leaves "detune" out. Without the object the voice
    // keeps its defaults of one copy and no detune.
    v.detune = uo.Num("detune", 10, 0, 100);
    uo.Done();
  }
  if (const json* j = o.Find("env")) {
    Obj eo(*j, o.Sub("env"));
    v.env.a = eo.Num("a", v.env.a, 0, 20);
    v.env.d = eo.Num("d", v.env.d, 0, 20);
    v.env.s = eo.Num("s", v.env.s, 0, 1);
    v.env.r = eo.Num("r", v.env.r, 0, 20);
    v.env.curve = eo.Num("curve", 1, 0.2, 8);
    eo.Done();
  }
  v.gain = o.Num("gain", 1, 0, 16);
  ParseNoteFx(o, v.fx);
}

// ---------------------------------------------------------------- sounds

struct Layer {
  Voice voice;
  Sweep pitch;
  double start = 0;
  double gate = -1;  // < 0: until the clip's end (minus the release)
  int count = 1;
  double every = 0.1, pitchStep = 0, gainStep = 1;
  BusFx bus;
};

struct SoundRecipe {
  double length = 1;
  bool loop = false;
  uint64_t seed = 1;
  double peakDb = -1;
  double fade = 0.01;
  double crossfade = 0.08;
  std::vector<Layer> layers;
  NoteFx masterFx;
  BusFx masterBus;
};

SoundRecipe ParseSound(const json& j) {
  Obj o(j, "");
  o.Str("about");
  SoundRecipe r;
  r.length = o.NeedNum("length", 0.005, 60);
  r.loop = o.Bool("loop", false);
  r.seed = static_cast<uint64_t>(o.Int("seed", 1, 0, 1 << 30));
  r.peakDb = o.Num("peak", -1, -40, -1);
  // The limits for fade and crossfade depend on the length, so it has to be read first. A
  // crossfade of at most half the length also guarantees that the overhang fits into the head of
  // the clip.
  r.fade = o.Num("fade", 0.01, 0, r.length / 2);
  r.crossfade = o.Num("crossfade", std::min(0.08, r.length / 4), 0.002, r.length / 2);
  ParseNoteFx(o, r.masterFx);
  ParseBusFx(o, r.masterBus);
  const json& layers = o.Need("layers");
  if (!layers.is_array() || layers.empty()) Fail(o.Sub("layers"), "expected a non-empty array of layers");
  for (size_t i = 0; i < layers.size(); ++i) {
    Obj lo(layers[i], o.Sub("layers") + "/" + std::to_string(i));
    Layer l;
    ParseVoice(lo, l.voice);
    if (const json* f = lo.Find("freq")) {
      // Refused rather than ignored, so a recipe does not seem to tune something that has no
      // pitch.
      if (IsNoise(l.voice.osc)) Fail(lo.Sub("freq"), "noise oscillators have no pitch; shape them with \"filter\"");
      l.pitch = ParseSweep(*f, lo.Sub("freq"));
    }
    l.start = lo.Num("start", 0, 0, r.length);
    l.gate = lo.Num("duration", -1, 0, kMaxSeconds);
    if (const json* rep = lo.Find("repeat")) {
      Obj ro(*rep, lo.Sub("repeat"));
      l.count = ro.Int("count", 1, 1, 256);
      l.every = ro.NeedNum("every", 0.001, 60);
      l.pitchStep = ro.Num("pitchStep", 0, -24, 24);
      l.gainStep = ro.Num("gainStep", 1, 0, 2);
      ro.Done();
    }
    ParseBusFx(lo, l.bus);
    lo.Done();
    r.layers.push_back(std::move(l));
  }
  o.Done();
  return r;
}

// Fades the head and tail of a one-shot clip so it starts and stops without a click.
void EdgeFades(std::vector<float>& buf, double fadeOut) {
  // A linear fade-in over the first millisecond, or the whole clip if that is shorter. The first
  // sample becomes exactly 0.
  const size_t in = std::min(buf.size(), static_cast<size_t>(0.001 * kSr));
  for (size_t i = 0; i < in; ++i) buf[i] = static_cast<float>(buf[i] * static_cast<double>(i) / static_cast<double>(in));
  const size_t out = std::min(buf.size(), static_cast<size_t>(fadeOut * kSr));
  for (size_t i = 0; i < out; ++i) {
    // i counts back from the last sample, so w is smallest at the very end. Squaring it makes the
    // fade settle gently: halfway through, the level is about a quarter. A fade of 0 skips the
    // loop.
    double w = static_cast<double>(i + 1) / static_cast<double>(out + 1);
    buf[buf.size() - 1 - i] = static_cast<float>(buf[buf.size() - 1 - i] * w * w);
  }
}

// Loop clips are rendered `xf` samples longer; the overhang is crossfaded (equal power) into the head,
// so the last sample runs straight into the first.
void LoopCrossfade(std::vector<float>& buf, size_t n, size_t xf) {
  for (size_t i = 0; i < xf; ++i) {
    double u = (static_cast<double>(i) + 0.5) / static_cast<double>(xf);
    // The squares of the two weights sum to 1, which keeps the loudness steady where head and
    // overhang are unrelated. At the start the overhang dominates; it continues from sample n - 1,
    // which is why the seam joins.
    double in = std::sin(0.5 * kPi * u), out = std::cos(0.5 * kPi * u);
    buf[i] = static_cast<float>(buf[i] * in + buf[n + i] * out);
  }
  buf.resize(n);
  // Blending can shift the average, so it is removed again here. Subtracting a constant leaves the
  // step across the seam as it was.
  double mean = 0;
  for (float x : buf) mean += x;
  mean /= static_cast<double>(n);
  for (float& x : buf) x = static_cast<float>(x - mean);
}

Clip RenderSound(const SoundRecipe& r) {
  const size_t n = static_cast<size_t>(std::lround(r.length * kSr));
  const size_t xf = r.loop ? static_cast<size_t>(std::lround(r.crossfade * kSr)) : 0;
  const double span = static_cast<double>(n + xf) / kSr;
  std::vector<float> mix(n + xf, 0.0f);
  for (size_t li = 0; li < r.layers.size(); ++li) {
    const Layer& l = r.layers[li];
    // A separate buffer for each layer, so that its echo and reverb act on that layer alone,
    // across all of its repeats.
    std::vector<float> bus(mix.size(), 0.0f);
    for (int k = 0; k < l.count; ++k) {
      const double at = l.start + k * l.every;
      // Repeats start ever later, so once one lies past the end the rest do too.
      if (at >= span) break;
      // A given duration is cut at the end of the buffer. Without one, a loop layer holds through
      // the overhang so that it still sounds at the seam, while a one-shot closes early enough for
      // its release to finish with the clip: length 1, start 0.2 and release 0.3 give a gate of
      // 0.5.
      const double gate = l.gate >= 0 ? std::min(l.gate, span - at) : r.loop ? span - at : std::max(0.0, r.length - at - l.voice.env.r);
      // Repeat k is shifted by k steps from the original, so a pitchStep of 12 doubles the
      // frequency each time.
      const std::vector<Sweep> pitch{l.pitch.Scaled(std::exp2(k * l.pitchStep / 12.0))};
      // Seeding by layer and repeat gives each repeat its own noise, and editing one layer leaves
      // the noise of the others unchanged.
      AddAt(bus, RenderNote(l.voice, pitch, gate, MixSeed(r.seed, li + 1, static_cast<uint64_t>(k))), at, std::pow(l.gainStep, k));
    }
    ApplyBusFx(l.bus, bus);
    for (size_t i = 0; i < mix.size(); ++i) mix[i] += bus[i];
  }
  ApplyNoteFx(r.masterFx, mix, span);
  ApplyBusFx(r.masterBus, mix);
  // Offset removal comes before the edges are treated, because it would disturb finished fades.
  // Normalising comes last so that the peak is exactly the one asked for.
  DcBlock(mix);
  if (r.loop) LoopCrossfade(mix, n, xf);
  else EdgeFades(mix, r.fade);
  Normalise(mix, r.peakDb);
  return {std::move(mix), r.loop};
}

// ---------------------------------------------------------------- music

enum class Drum { Kick, Snare, Hat, OpenHat, Tom, Crash, Clap };
// Same order as Drum, since ParseMusic casts the index.
const std::vector<std::string> kDrumNames = {"kick", "snare", "hat", "openhat", "tom", "crash", "clap"};

struct Instrument {
  std::string name;
  bool drum = false;
  Drum kind = Drum::Kick;
  double tune = 0, decay = 1, gain = 1;  // drums
  Voice voice;                           // melodic instruments
  int octave = 4;                        // where chord names are voiced
  double legato = 0.9;                   // share of a note's steps the gate stays open
  BusFx bus;
};

// Steps count from the start of the pattern, across its bars; RenderMusic adds the position in the
// song.
struct NoteEvent {
  int step = 0, len = 1;
  std::vector<int> notes;  // MIDI numbers; empty for a drum hit
  double velocity = 1;
};

struct Pattern {
  int bars = 0;
  std::vector<NoteEvent> events;
};

struct Part {
  size_t instrument = 0;
  Pattern pattern;
};

// bars is the length of the longest part; shorter parts divide it evenly.
struct Section {
  int bars = 0;
  std::vector<Part> parts;
};

struct MusicRecipe {
  double tempo = 120;
  int steps = 16, beats = 4;
  double swing = 0;
  uint64_t seed = 1;
  double peakDb = -1;
  double tail = 3;
  std::vector<Instrument> instruments;
  std::vector<Section> song;
  NoteFx masterFx;
  BusFx masterBus;
};

// Chord notes placed around the instrument's octave, so neighbouring chords share a register.
std::vector<int> VoiceChord(const ChordShape& c, int octave, int transpose) {
  // The chord window runs from centre - 6 to centre + 5: for octave 4 that is 60 to 71.
  const int centre = 12 * (octave + 1) + 6;
  std::vector<int> notes;
  for (int iv : c.intervals) {
    // The remainder is taken twice because % keeps the sign, and a downward transposition can make
    // the sum negative.
    int pc = ((c.root + transpose + iv) % 12 + 12) % 12;
    // Picks the one note in the window with this pitch class. At octave 4, "Am" becomes 60, 64, 69
    // and "F" becomes 60, 65, 69, so the change moves two voices slightly instead of shifting the
    // whole chord.
    int m = centre - 6 + ((pc - (centre - 6)) % 12 + 12) % 12;
    if (std::find(notes.begin(), notes.end(), m) == notes.end()) notes.push_back(m);
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

// Note strings: whitespace-separated steps, "|" between bars (each bar holds exactly `steps` steps).
// Tokens: a note "C4" / "F#3", a chord "Am" / "G7", "." a rest, "-" holds the previous note one more step,
// drums "x" (hit), "X" (accent), "g" (ghost). ":N" after any token makes it last N steps.
Pattern ParsePattern(const std::string& text, const std::string& ptr, int steps, const Instrument& ins, int transpose) {
  std::vector<std::string> bars;
  {
    std::string cur;
    for (char c : text) {
      if (c == '|') bars.push_back(cur), cur.clear();
      else cur += c;
    }
    bars.push_back(cur);
    auto blank = [](const std::string& s) { return s.find_first_not_of(" \t\n\r") == std::string::npos; };
    // An outer "|" at either end leaves a blank first or last bar, which is dropped. A blank bar
    // in the middle stays and fails the step count below.
    if (!bars.empty() && blank(bars.back())) bars.pop_back();
    if (!bars.empty() && blank(bars.front())) bars.erase(bars.begin());
  }
  if (bars.empty()) Fail(ptr, "the pattern is empty");
  Pattern p;
  p.bars = static_cast<int>(bars.size());
  for (size_t b = 0; b < bars.size(); ++b) {
    const std::string where = "bar " + std::to_string(b + 1);
    std::istringstream in(bars[b]);
    int pos = 0;
    for (std::string tok; in >> tok;) {
      int len = 1;
      std::string body = tok;
      if (auto colon = tok.find(':'); colon != std::string::npos) {
        body = tok.substr(0, colon);
        std::string num = tok.substr(colon + 1);
        // At most three digits, so std::stoi cannot overflow.
        if (num.empty() || num.size() > 3 || !std::all_of(num.begin(), num.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
            std::stoi(num) < 1)
          Fail(ptr, where + ": \"" + tok + "\": the length after ':' must be a whole number of steps, 1 or more");
        len = std::stoi(num);
      }
      const int global = static_cast<int>(b) * steps + pos;
      // A rest adds no event; the position still advances at the end of the loop.
      if (body == ".") {
      } else if (body == "-") {
        // A hold must touch the end of the last event, so it is refused at the start of a pattern
        // and after a rest. The count runs through the bars, so a hold may open a bar and carry
        // the last note over the line.
        if (p.events.empty() || p.events.back().step + p.events.back().len != global)
          Fail(ptr, where + ": \"-\" must follow a note or another \"-\"");
        p.events.back().len += len;
      } else if (ins.drum) {
        static const std::map<std::string, double> kHits = {{"x", 0.8}, {"X", 1.0}, {"g", 0.4}};
        auto it = kHits.find(body);
        if (it == kHits.end()) Fail(ptr, where + ": \"" + tok + "\": drum steps are x, X, g, . or -");
        p.events.push_back({global, len, {}, it->second});
      } else if (auto midi = ParseNoteName(body)) {
        p.events.push_back({global, len, {*midi + transpose}, 1.0});
      } else if (auto chord = ParseChordName(body)) {
        p.events.push_back({global, len, VoiceChord(*chord, ins.octave, transpose), 1.0});
      } else {
        Fail(ptr, where + ": \"" + tok + "\" is not a note (C4, F#3, Bb2), a chord (Am, G7, Cmaj7), . or -");
      }
      pos += len;
    }
    // Too many steps fail as well as too few, so a length cannot reach across a bar line. With 16
    // steps, write "C4:16 | -:4 .:12" for a note of 20 steps.
    if (pos != steps) Fail(ptr, where + " has " + std::to_string(pos) + " steps, expected " + std::to_string(steps));
  }
  return p;
}

// A section part: a note string, "@name" / "@name+N" (a shared pattern, transposed N semitones).
Pattern ResolvePiece(const json& v, const std::string& ptr, const std::string& patternsPtr, const std::map<std::string, std::string>& patterns,
                     int steps, const Instrument& ins) {
  if (!v.is_string()) Fail(ptr, "expected a note string, \"@pattern\" or a list of them, got " + Show(v));
  std::string text = v.get<std::string>();
  if (text.empty() || text[0] != '@') return ParsePattern(text, ptr, steps, ins, 0);
  std::string ref = text.substr(1);
  int transpose = 0;
  // The name ends at the first + or -, and what follows must be one or two digits: "@bass-12"
  // looks up "bass" and moves it down 12 semitones.
  if (auto sign = ref.find_first_of("+-"); sign != std::string::npos) {
    std::string num = ref.substr(sign + 1);
    if (num.empty() || num.size() > 2 || !std::all_of(num.begin(), num.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      Fail(ptr, "a transposition after the pattern name is + or - a number of semitones, like \"@bass+5\"");
    transpose = std::stoi(num) * (ref[sign] == '-' ? -1 : 1);
    ref = ref.substr(0, sign);
  }
  auto pat = patterns.find(ref);
  if (pat == patterns.end()) Fail(ptr, "no pattern named \"" + ref + "\"");
  // Errors inside a shared pattern point at the pattern, not at the section using it. The text is
  // parsed anew for each use, because the instrument decides how its tokens are read.
  return ParsePattern(pat->second, patternsPtr + "/" + Escape(ref), steps, ins, transpose);
}

MusicRecipe ParseMusic(const json& j) {
  Obj o(j, "");
  o.Str("about");
  MusicRecipe m;
  m.tempo = o.NeedNum("tempo", 30, 300);
  m.steps = o.Int("steps", 16, 1, 64);
  m.beats = o.Int("beats", 4, 1, 16);
  m.swing = o.Num("swing", 0, 0, 0.5);
  m.seed = static_cast<uint64_t>(o.Int("seed", 1, 0, 1 << 30));
  m.peakDb = o.Num("peak", -1, -40, -1);
  m.tail = o.Num("tail", 3, 0.1, 20);
  ParseNoteFx(o, m.masterFx);
  ParseBusFx(o, m.masterBus);

  // Name to index in m.instruments. An index stays valid while the vector grows, where a pointer
  // or reference would not.
  std::map<std::string, size_t> byName;
  {
    const json& ins = o.Need("instruments");
    Obj io(ins, o.Sub("instruments"));
    if (ins.empty()) Fail(io.Ptr(), "expected at least one instrument");
    for (const auto& item : ins.items()) {
      Obj one(item.value(), io.Sub(item.key()));
      io.Find(item.key());
      Instrument in;
      in.name = item.key();
      // The presence of "drum" decides which keys are looked up, so Done() refuses voice keys such
      // as "env" on a drum, and "tune" on a melodic instrument.
      if (one.Find("drum")) {
        in.drum = true;
        in.kind = static_cast<Drum>(one.Choice("drum", -1, kDrumNames));
        in.tune = one.Num("tune", 0, -24, 24);
        in.decay = one.Num("decay", 1, 0.1, 8);
        in.gain = one.Num("gain", 1, 0, 16);
      } else {
        ParseVoice(one, in.voice);
        in.octave = one.Int("octave", 4, 1, 7);
        in.legato = one.Num("legato", 0.9, 0.05, 1);
      }
      ParseBusFx(one, in.bus);
      one.Done();
      byName[in.name] = m.instruments.size();
      m.instruments.push_back(std::move(in));
    }
  }

  // Kept as text until a section refers to them, so the notes of an unused pattern are not
  // checked.
  std::map<std::string, std::string> patterns;
  if (const json* pj = o.Find("patterns")) {
    Obj po(*pj, o.Sub("patterns"));
    for (const auto& item : pj->items()) {
      po.Find(item.key());
      if (!item.value().is_string()) Fail(po.Sub(item.key()), "expected a note string, got " + Show(item.value()));
      patterns[item.key()] = item.value().get<std::string>();
    }
  }

  std::map<std::string, Section> sections;
  {
    const json& sj = o.Need("sections");
    Obj so(sj, o.Sub("sections"));
    for (const auto& item : sj.items()) {
      so.Find(item.key());
      Obj one(item.value(), so.Sub(item.key()));
      if (item.value().empty()) Fail(one.Ptr(), "a section needs at least one instrument part");
      Section sec;
      std::vector<std::string> partPtrs;
      for (const auto& part : item.value().items()) {
        one.Find(part.key());
        const std::string ptr = one.Sub(part.key());
        auto ins = byName.find(part.key());
        if (ins == byName.end()) Fail(ptr, "no instrument named \"" + part.key() + "\"");
        const Instrument& instrument = m.instruments[ins->second];
        Pattern whole;
        if (part.value().is_array()) {
          if (part.value().empty()) Fail(ptr, "expected at least one piece");
          for (size_t k = 0; k < part.value().size(); ++k) {
            Pattern piece = ResolvePiece(part.value()[k], ptr + "/" + std::to_string(k), o.Sub("patterns"), patterns, m.steps, instrument);
            for (auto ev : piece.events) {
              // Shifts a piece behind those already joined: after two bars of 16 steps its events
              // begin at step 32. The bar count is raised after the loop, once the whole piece is
              // in.
              ev.step += whole.bars * m.steps;
              whole.events.push_back(std::move(ev));
            }
            whole.bars += piece.bars;
          }
        } else {
          whole = ResolvePiece(part.value(), ptr, o.Sub("patterns"), patterns, m.steps, instrument);
        }
        sec.parts.push_back({ins->second, std::move(whole)});
        partPtrs.push_back(ptr);
        sec.bars = std::max(sec.bars, sec.parts.back().pattern.bars);
      }
      // Needs its own pass, since the longest part is known once all have been read. In a section
      // of 4 bars a part of 2 repeats twice, while one of 3 is refused. A parsed pattern has at
      // least one bar, so this remainder and RenderMusic's division cannot meet zero.
      for (size_t i = 0; i < sec.parts.size(); ++i)
        if (sec.bars % sec.parts[i].pattern.bars != 0)
          Fail(partPtrs[i], std::to_string(sec.parts[i].pattern.bars) + " bars do not repeat evenly in the section's " +
                                std::to_string(sec.bars) + " bars");
      sections[item.key()] = std::move(sec);
    }
  }

  const json& song = o.Need("song");
  if (!song.is_array() || song.empty()) Fail(o.Sub("song"), "expected a non-empty array of section names");
  double seconds = 0;
  for (size_t i = 0; i < song.size(); ++i) {
    const std::string ptr = o.Sub("song") + "/" + std::to_string(i);
    if (!song[i].is_string()) Fail(ptr, "expected a section name, got " + Show(song[i]));
    auto it = sections.find(song[i].get<std::string>());
    if (it == sections.end()) Fail(ptr, "no section named " + Show(song[i]));
    m.song.push_back(it->second);
    // Ten bars of 4 beats at 120 bpm add 10 * 4 * 60 / 120 = 20 seconds. The tail is not counted
    // towards the limit.
    seconds += it->second.bars * m.beats * 60.0 / m.tempo;
  }
  if (seconds > kMaxSeconds) Fail(o.Sub("song"), "the song lasts " + Fmt(seconds) + " s, at most " + Fmt(kMaxSeconds) + " s");
  o.Done();
  return m;
}

// The drum kit, built from the same voices as everything else.
void AddDrumHit(const Instrument& ins, double velocity, uint64_t seed, double at, std::vector<float>& bus) {
  // The tune ratio scales both the pitches and the filter cut-offs, so noise-based drums shift
  // with it too.
  const double tune = std::exp2(ins.tune / 12.0), dec = ins.decay, gain = ins.gain * velocity;
  // Sustain is 0 and the gate lasts exactly attack plus decay, so a drum dies away by itself. The
  // salt gives the parts of one hit separate random streams; two parts with the same salt would
  // share their noise.
  auto hit = [&](Voice v, Sweep pitch, uint64_t salt) {
    v.env.a = 0.001;
    v.env.s = 0;
    v.env.r = 0.005;
    AddAt(bus, RenderNote(v, {pitch.Scaled(tune)}, v.env.a + v.env.d, MixSeed(seed, salt)), at, gain);
  };
  auto noise = [](double d, double curve, double g, std::vector<FilterParams> filters) {
    Voice v;
    v.osc = Osc::Noise;
    v.env.d = d;
    v.env.curve = curve;
    v.gain = g;
    v.fx.filters = std::move(filters);
    return v;
  };
  auto tone = [](Osc osc, double d, double curve, double g) {
    Voice v;
    v.osc = osc;
    v.env.d = d;
    v.env.curve = curve;
    v.gain = g;
    return v;
  };
  auto filt = [tune](FilterType type, double hz, double q = 0.707) {
    FilterParams f;
    f.type = type;
    f.cutoff.from = f.cutoff.to = hz * tune;
    f.q = q;
    return f;
  };
  switch (ins.kind) {
    case Drum::Kick: {
      Voice body = tone(Osc::Sine, 0.42 * dec, 2.5, 1.0);
      body.fx.drive = 0.8;
      // The pitch falls from 150 to 45 Hz within the first fifth or so of the body and then stays
      // low; the short noise burst below adds the click of the beater.
      hit(body, {150, 45, 0.09 * dec, Curve::Exp}, 1);
      // The empty braces are a default Sweep, which noise does not use.
      hit(noise(0.006, 2, 0.25, {filt(FilterType::Highpass, 2500)}), {}, 2);
      break;
    }
    case Drum::Snare:
      hit(tone(Osc::Triangle, 0.12 * dec, 2, 1.2), {230, 175, 0.06, Curve::Exp}, 1);
      hit(noise(0.2 * dec, 2.2, 1.6, {filt(FilterType::Highpass, 1200), filt(FilterType::SvLowpass, 8000)}), {}, 2);
      break;
    case Drum::Clap:
      // Three bursts 11 ms apart, the first two 12 ms long and the last one carrying the tail.
      // They are placed by hand because `hit` would start them all at the same time.
      for (int k = 0; k < 3; ++k) {
        Voice v = noise(k == 2 ? 0.16 * dec : 0.012, 2, 1.6, {filt(FilterType::Bandpass, 1400, 1.4)});
        v.env.a = 0.001;
        v.env.s = 0;
        v.env.r = 0.005;
        AddAt(bus, RenderNote(v, {Sweep{}}, v.env.a + v.env.d, MixSeed(seed, 3 + k)), at + 0.011 * k, gain);
      }
      break;
    case Drum::Hat: hit(noise(0.045 * dec, 2, 1.6, {filt(FilterType::SvHighpass, 7500, 0.9)}), {}, 1); break;
    case Drum::OpenHat: hit(noise(0.3 * dec, 1.8, 1.4, {filt(FilterType::SvHighpass, 7000, 0.9)}), {}, 1); break;
    case Drum::Tom: hit(tone(Osc::Sine, 0.35 * dec, 2, 0.9), {190, 115, 0.18 * dec, Curve::Exp}, 1); break;
    case Drum::Crash:
      hit(noise(1.8 * dec, 2.2, 1.2, {filt(FilterType::SvHighpass, 4500, 0.8), filt(FilterType::Lowpass, 12000)}), {}, 1);
      break;
  }
}

Clip RenderMusic(const MusicRecipe& m) {
  // At 120 bpm with 4 beats and 16 steps a bar, a step lasts 0.5 * 4 / 16 = 0.125 s.
  const double stepSeconds = 60.0 / m.tempo * m.beats / m.steps;
  int totalBars = 0;
  for (const auto& s : m.song) totalBars += s.bars;
  const double songSeconds = totalBars * m.steps * stepSeconds;
  // One instrument at a time, so only its own track and the mix are held in memory.
  std::vector<float> mix(static_cast<size_t>(std::lround((songSeconds + m.tail) * kSr)), 0.0f);
  std::vector<float> bus(mix.size());
  for (size_t which = 0; which < m.instruments.size(); ++which) {
    const Instrument& ins = m.instruments[which];
    std::fill(bus.begin(), bus.end(), 0.0f);
    // Counts this instrument's notes through the whole song, so a repeated pattern gets fresh
    // noise each time and edits to another instrument's notes do not alter it.
    uint64_t counter = 0;
    int barOffset = 0;
    for (const auto& sec : m.song) {
      for (const auto& part : sec.parts) {
        if (part.instrument != which) continue;
        for (int rep = 0; rep < sec.bars / part.pattern.bars; ++rep) {
          for (const auto& ev : part.pattern.events) {
            const int step = (barOffset + rep * part.pattern.bars) * m.steps + ev.step;
            // Each second step is delayed by the swing share of a step: 0.5 at 0.125 s a step is
            // 0.0625 s late.
            const double at = (step + (step % 2 == 1 ? m.swing : 0.0)) * stepSeconds;
            const uint64_t seed = MixSeed(m.seed, which + 1, counter++);
            if (ins.drum) {
              // Drums ring for their own decay; the event's length is not passed on.
              AddDrumHit(ins, ev.velocity, seed, at, bus);
            } else {
              std::vector<Sweep> pitches;
              for (int midi : ev.notes) pitches.push_back(Sweep{MidiHz(midi), MidiHz(midi), 0, Curve::Exp});
              // The gate covers the legato share of the note's steps, and the release comes after
              // it, so a long release overlaps the next note.
              AddAt(bus, RenderNote(ins.voice, pitches, ev.len * stepSeconds * ins.legato, seed), at, ev.velocity);
            }
          }
        }
      }
      // Advances even when the instrument is silent in this section, or its later entries would
      // come too early.
      barOffset += sec.bars;
    }
    ApplyBusFx(ins.bus, bus);
    for (size_t k = 0; k < mix.size(); ++k) mix[k] += bus[k];
  }
  const double span = static_cast<double>(mix.size()) / kSr;
  ApplyNoteFx(m.masterFx, mix, span);
  ApplyBusFx(m.masterBus, mix);
  DcBlock(mix);
  EdgeFades(mix, m.tail / 2);  // the last notes ring out and the reverb dies away to silence
  Normalise(mix, m.peakDb);
  return {std::move(mix), false};
}

// ---------------------------------------------------------------- output and analysis

void Fft(std::vector<std::complex<double>>& a) {
  // In place and unscaled; the size must be a power of two, as the halving below assumes.
  const size_t n = a.size();
  // j is i with its bits reversed. Swapping only when i < j exchanges each pair once; among 8
  // values, 1 trades places with 4 and 3 with 6.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Joins transforms of half the length into longer ones, doubling until the whole array is
  // covered.
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * kPi / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (size_t k = 0; k < len / 2; ++k) {
        auto u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

// Writes the low byte first whatever the machine's own byte order: 0x1234 in two bytes becomes 34
// 12.
void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

constexpr const char* kHelp =
    "usage: brakmoor-sfx --out DIR [--stats] RECIPE.json...\n"
    "Renders each recipe to DIR/<recipe name>.wav (16-bit PCM, mono, 44100 Hz, peak -1 dBFS).\n"
    "  --stats   print length, peak, RMS, DC, zero crossings and the mean frequency per clip\n"
    "\n"
    "Sound recipe: {\"about\": a line of description, \"length\": s, \"loop\": false, \"seed\": 1, \"peak\": -1 (dBFS), \"fade\": s,\n"
    "  \"crossfade\": s (loops), \"layers\": [LAYER...], plus master \"filter\", \"drive\", \"crush\", \"echo\", \"reverb\"}\n"
    "LAYER: {\"osc\": sine|square|saw|triangle|noise|pink|brown|dust, \"freq\": Hz | \"A4\" |\n"
    "  {\"from\", \"to\", \"time\", \"curve\": exp|smooth|linear}, \"gain\", \"start\": s, \"duration\": s (gate),\n"
    "  \"env\": {\"a\", \"d\", \"s\", \"r\", \"curve\"}, \"duty\", \"density\" (dust grains/s), \"vibrato\": {\"rate\", \"depth\" (semitones), \"delay\"},\n"
    "  \"am\": {\"rate\", \"depth\", \"random\"}, \"fm\": {\"ratio\", \"index\"}, \"unison\": {\"voices\", \"detune\" (cents)},\n"
    "  \"filter\": {\"type\": lowpass|highpass|bandpass|svlowpass|svhighpass|notch, \"from\", \"to\", \"time\", \"q\"} or a list,\n"
    "  \"drive\", \"crush\": {\"bits\", \"rate\"}, \"echo\": {\"delay\", \"feedback\", \"mix\"}, \"reverb\": {\"mix\", \"size\", \"damp\"},\n"
    "  \"repeat\": {\"count\", \"every\": s, \"pitchStep\" (semitones), \"gainStep\"}}\n"
    "Loop clips are rendered seamless: the tail is crossfaded into the head.\n"
    "\n"
    "Music recipe: {\"about\", \"tempo\": bpm, \"steps\": per bar (16), \"beats\": per bar (4), \"swing\", \"seed\", \"tail\": s,\n"
    "  \"instruments\": {NAME: a LAYER's voice keys plus \"octave\", \"legato\" | {\"drum\": kick|snare|hat|openhat|tom|crash|clap,\n"
    "  \"tune\", \"decay\", \"gain\"}}, \"patterns\": {NAME: NOTES}, \"sections\": {NAME: {INSTRUMENT: PART}},\n"
    "  \"song\": [SECTION...]}\n"
    "NOTES: steps separated by spaces, \"|\" between bars: C4 F#3 Bb2 (notes), Am G7 Cmaj7 (chords), . (rest),\n"
    "  - (hold), x X g (drum hit, accent, ghost); \":N\" makes a step last N steps.\n"
    "PART: NOTES, \"@pattern\" or \"@pattern+N\" (transposed N semitones), or a list of these played one after another.\n"
    "  A section lasts as long as its longest part; shorter parts repeat to fill it.\n"
    "Errors name the file, the JSON pointer and the reason, and exit with status 2.\n";

bool SafeStem(const std::string& s) {
  // The stem becomes the output's file name, so dots, spaces and separators are refused. The cast
  // matters because std::isalnum is undefined for negative char values.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

}  // namespace

Clip RenderRecipe(const json& recipe) {
  if (!recipe.is_object()) Fail("", "expected an object, got " + Show(recipe));
  // "tempo" is tested first, so a recipe with both keys is treated as music, where "layers" is an
  // unknown key.
  if (recipe.contains("tempo")) return RenderMusic(ParseMusic(recipe));
  if (recipe.contains("layers")) return RenderSound(ParseSound(recipe));
  Fail("", "a sound recipe needs \"layers\", a music recipe \"tempo\"");
}

bool RenderRecipeFile(const std::filesystem::path& file, Clip& clip, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot read the file";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  json j;
  try {
    j = json::parse(text.str());
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    // Cuts off the JSON library's bracketed exception tag, leaving the position and the reason.
    if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
    error = file.string() + ": not valid JSON: " + what;
    return false;
  }
  try {
    clip = RenderRecipe(j);
  } catch (const RecipeError& e) {
    error = file.string() + ": " + e.pointer + ": " + e.reason;
    return false;
  }
  return true;
}

bool WriteWav(const std::filesystem::path& file, const std::vector<float>& samples, std::string& error) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // RIFF counts the bytes after this field: the 44 header bytes less 8, plus the samples.
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, kSampleRate, 4);
  PutLe(out, kSampleRate * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, dataBytes, 4);
  for (float x : samples) {
    // Clamped before scaling so that rounding stays within 16 bits. Using 32767 for both signs
    // keeps the wave symmetric.
    const long v = std::lround(std::clamp(static_cast<double>(x), -1.0, 1.0) * 32767.0);
    PutLe(out, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF, 2);
  }
  // Written under a temporary name and then renamed, so a failed write leaves an earlier file of
  // the final name as it was. The inner block closes the stream before the rename.
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Flushing brings out errors that were still waiting in the stream's buffer, such as a full
    // disk.
    if (!f.flush()) {
      error = file.string() + ": cannot write the file";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    // The message is built before the clean-up, because remove() overwrites ec.
    error = file.string() + ": cannot write the file: " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

ClipStats Analyse(const std::vector<float>& s) {
  ClipStats st;
  if (s.empty()) return st;
  const double n = static_cast<double>(s.size());
  st.seconds = n / kSr;
  double sum = 0, sq = 0;
  size_t crossings = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    st.peak = std::max(st.peak, static_cast<double>(std::abs(s[i])));
    sum += s[i];
    sq += static_cast<double>(s[i]) * s[i];
    if (i > 0) {
      // Counts sign changes, with zero taken as positive. A steady 440 Hz sine gives about 880 a
      // second.
      crossings += (s[i - 1] < 0) != (s[i] < 0);
      st.maxStep = std::max(st.maxStep, static_cast<double>(std::abs(s[i] - s[i - 1])));
    }
  }
  st.dc = sum / n;
  st.rms = std::sqrt(sq / n);
  st.zeroCrossingRate = static_cast<double>(crossings) / st.seconds;
  // The jump a loop makes from its last sample to its first. Compared with maxStep it shows
  // whether the seam stands out from the clip's ordinary movement.
  st.seamStep = std::abs(s.back() - s.front());
  // Trims both ends while they stay under 1% of the peak. In a silent clip the threshold is 0 and
  // nothing lies below it, so the whole length counts.
  size_t first = 0, last = s.size() - 1;
  while (first < last && std::abs(s[first]) < st.peak * 0.01) ++first;
  while (last > first && std::abs(s[last]) < st.peak * 0.01) --last;
  st.activeSeconds = static_cast<double>(last - first + 1) / kSr;

  constexpr size_t kFrame = 2048;
  double weighted = 0, total = 0;
  std::vector<std::complex<double>> buf(kFrame);
  // Frames overlap by half, because the window fades each frame's edges to nothing; the last ones
  // are padded with zeros.
  for (size_t start = 0; start < s.size(); start += kFrame / 2) {
    for (size_t i = 0; i < kFrame; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / kFrame);
      buf[i] = start + i < s.size() ? s[start + i] * w : 0.0;
    }
    Fft(buf);
    // Bin 0 is the constant offset and is left out. Bins are about 21.5 Hz apart, so power in bin
    // 20 counts as roughly 431 Hz.
    for (size_t k = 1; k < kFrame / 2; ++k) {
      const double power = std::norm(buf[k]);
      weighted += power * static_cast<double>(k) * kSr / kFrame;
      total += power;
    }
  }
  st.centroid = total > 0 ? weighted / total : 0;
  return st;
}

// Returns 0 when every recipe was written and 2 for wrong usage or any failed recipe. --help ends
// the run at once, whatever else was given.
int RunSfx(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string outDir;
  bool stats = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << kHelp;
      return 0;
    } else if (a == "--out") {
      if (i + 1 >= args.size()) {
        err << "brakmoor-sfx: --out needs a folder\n";
        return 2;
      }
      outDir = args[++i];
    } else if (a == "--stats") {
      stats = true;
    } else if (a.size() > 1 && a[0] == '-') {
      err << "brakmoor-sfx: unknown option \"" << a << "\" (see --help)\n";
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (outDir.empty() || files.empty()) {
    err << "usage: brakmoor-sfx --out DIR [--stats] RECIPE.json... (see --help)\n";
    return 2;
  }
  std::error_code ec;
  // The result is not looked at here: if the folder is missing, WriteWav fails and reports it for
  // each clip.
  std::filesystem::create_directories(outDir, ec);
  bool failed = false;
  for (const auto& f : files) {
    const std::filesystem::path path(f);
    const std::string stem = path.stem().string();
    if (path.extension() != ".json" || !SafeStem(stem)) {
      err << f << ": a recipe is NAME.json, NAME made of letters, digits, '_' and '-'\n";
      failed = true;
      // One bad recipe does not stop the others; it is remembered for the exit status.
      continue;
    }
    Clip clip;
    std::string error;
    // WriteWav runs only after a successful render, and whichever step fails has filled in the
    // error.
    if (!RenderRecipeFile(path, clip, error) || !WriteWav(std::filesystem::path(outDir) / (stem + ".wav"), clip.samples, error)) {
      err << error << "\n";
      failed = true;
      continue;
    }
    if (stats) {
      // Measured on the float samples, before they are rounded to 16 bits.
      const ClipStats s = Analyse(clip.samples);
      out << stem << ": " << s.seconds << " s, active " << s.activeSeconds << " s, peak " << s.peak << ", rms " << s.rms << ", dc " << s.dc
          << ", zcr " << s.zeroCrossingRate << "/s, centroid " << s.centroid << " Hz" << (clip.loop ? ", seam " : "")
          << (clip.loop ? std::to_string(s.seamStep) + " (max step " + std::to_string(s.maxStep) + ")" : "") << "\n";
    }
  }
  return failed ? 2 : 0;
}

}  // namespace bm::sfx
