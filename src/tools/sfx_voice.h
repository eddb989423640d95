// brakmoor-sfx's sound making: the seeded noise, envelopes, filters, effects, oscillators, one rendered note
// and the reading of a voice and its effects from a recipe.
#pragma once

#include "tools/sfx_recipe.h"

namespace bm::sfx::detail {

// splitmix64: small, fast and the same on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Signed() { return Uniform() * 2.0 - 1.0; }

 private:
  uint64_t state_;
};

uint64_t MixSeed(uint64_t a, uint64_t b, uint64_t c = 0);

enum class Curve { Exp, Smooth, Linear };

// A value gliding from `from` to `to` over `time` seconds (0: over the whole note or clip).
struct Sweep {
  double from = 440, to = 440, time = 0;
  Curve curve = Curve::Exp;
  double At(double t, double span) const {
    if (from == to) return from;
    double len = time > 0 ? time : span;
    double u = len > 0 ? std::clamp(t / len, 0.0, 1.0) : 1.0;
    if (curve == Curve::Smooth) u = u * u * (3 - 2 * u);
    if (curve == Curve::Linear) return from + (to - from) * u;
    return from * std::pow(to / from, u);
  }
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
  double Shape(double u) const { return curve == 1 ? u : std::pow(u, curve); }
  double Held(double t) const {
    if (t < a) return t / a;
    t -= a;
    if (t < d) return s + (1 - s) * Shape(1 - t / d);
    return s;
  }
  double Level(double t, double gate) const {
    if (t < gate) return Held(t);
    if (r <= 0) return 0;
    double u = (t - gate) / r;
    return u >= 1 ? 0 : Held(gate) * Shape(1 - u);
  }
};

enum class FilterType { Lowpass, Highpass, Bandpass, SvLowpass, SvHighpass, Notch };

inline const std::vector<std::string> kFilterNames = {"lowpass", "highpass", "bandpass", "svlowpass", "svhighpass", "notch"};

struct FilterParams {
  FilterType type = FilterType::Lowpass;
  Sweep cutoff;
  double q = 0.707;
};

// One-pole filters for gentle slopes; a state-variable filter (trapezoidal form, stable while its cutoff
// moves) for resonant low/high/band/notch. Coefficients follow the sweep every 8 samples.
void ApplyFilter(const FilterParams& f, std::vector<float>& buf, double span);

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

void ApplyNoteFx(const NoteFx& fx, std::vector<float>& buf, double span);

void ApplyEcho(const Echo& e, std::vector<float>& buf);

// A small room: four damped feedback combs in parallel, then two all-passes to thicken the echoes.
void ApplyReverb(const Reverb& r, std::vector<float>& buf);

void ApplyBusFx(const BusFx& fx, std::vector<float>& buf);

// Removes any constant offset (a one-pole high-pass near 8 Hz).
void DcBlock(std::vector<float>& buf);

void Normalise(std::vector<float>& buf, double peakDb);

// ---------------------------------------------------------------- voices
enum class Osc { Sine, Square, Saw, Triangle, Noise, Pink, Brown, Dust };

inline const std::vector<std::string> kOscNames = {"sine", "square", "saw", "triangle", "noise", "pink", "brown", "dust"};

bool IsNoise(Osc o);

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
double Blep(double t, double dt);

double Wave(Osc osc, double p, double dt, double duty);

// Renders one note (or a chord: several pitches through one envelope and filter chain). Its length is
// the gate plus the release.
std::vector<float> RenderNote(const Voice& v, const std::vector<Sweep>& pitches, double gate, uint64_t seed);

void AddAt(std::vector<float>& dst, const std::vector<float>& src, double startSeconds, double gain);

// --- parsing voices and effects
double ParseHz(const json& j, const std::string& ptr);

Sweep ParseSweep(const json& j, const std::string& ptr);

FilterParams ParseFilter(const json& j, const std::string& ptr);

void ParseNoteFx(Obj& o, NoteFx& fx);

void ParseBusFx(Obj& o, BusFx& fx);

// The voice keys shared by sound layers and music instruments (everything but pitch and timing).
void ParseVoice(Obj& o, Voice& v);

// Fades the head and tail of a one-shot clip so it starts and stops without a click.
void EdgeFades(std::vector<float>& buf, double fadeOut);

}  // namespace bm::sfx::detail
