// brakmoor-sfx's sound making: filters, effects, oscillators, one note rendered, and a voice read from a recipe.
#include "tools/sfx_voice.h"

namespace bm::sfx::detail {


// Renders single notes from a Voice, shapes buffers with effects, and fills the settings for both
// from recipe objects. RenderNote computes oscillator, pitch, envelope and tremolo sample by
// sample, then passes the note to ApplyNoteFx; AddAt places it in a longer buffer, where the bus
// effects, DC removal, fades and normalising work in place. The parse functions keep values in
// ranges the sound code relies on, such as echo feedback below 1 and a non-zero q. MixSeed folds
// three numbers into a note's seed, so equal input gives equal samples.
uint64_t MixSeed(uint64_t a, uint64_t b, uint64_t c) {
  Rng r(a * 0x100000001B3ull ^ (b + 0x632BE59BD9B4E019ull) ^ (c * 0xD6E8FEB86659FD93ull));
  r.Next();
  return r.Next();
}






// Two structures share the loop: a one-pole filter, which ignores q, and a state-variable filter
// for the other types. The span is passed on to the cutoff sweep.
void ApplyFilter(const FilterParams& f, std::vector<float>& buf, double span) {
  const bool onePole = f.type == FilterType::Lowpass || f.type == FilterType::Highpass;
  const double k = 1.0 / f.q;
  double z = 0, ic1 = 0, ic2 = 0;
  double a = 0, a1 = 0, a2 = 0, a3 = 0;
  for (size_t i = 0; i < buf.size(); ++i) {
    // Coefficients are refreshed on every eighth sample, about 0.18 ms apart, to save the costly
    // exp and tan. Sample 0 qualifies, so the zeros set above are not used.
    if (i % 8 == 0) {
      // The upper limit keeps the tan argument below half pi, where it would blow up.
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
      // z moves towards the input by the share a, about 0.13 at 1000 Hz. The highpass is what z
      // has not followed.
      z += a * (x - z);
      y = f.type == FilterType::Lowpass ? z : x - z;
    } else {
      // v1 is the band output and v2 the low output; ic1 and ic2 carry the two integrators to the
      // next sample. The types below are mixes of these and x.
      double v3 = x - ic2;
      double v1 = a1 * ic1 + a2 * v3;
      double v2 = ic2 + a2 * ic1 + a3 * v3;
      ic1 = 2 * v1 - ic1;
      ic2 = 2 * v2 - ic2;
      switch (f.type) {
        case FilterType::SvLowpass: y = v2; break;
        case FilterType::SvHighpass: y = x - k * v1 - v2; break;
        case FilterType::Bandpass: y = k * v1; break;
        default: y = x - k * v1; break;  // notch
      }
    }
    buf[i] = static_cast<float>(y);
  }
}



// The order is audible: filters shape the clean sound, drive adds harmonics to the result, and bit
// reduction comes last so the output stays on its coarse levels.
void ApplyNoteFx(const NoteFx& fx, std::vector<float>& buf, double span) {
  for (const auto& f : fx.filters) ApplyFilter(f, buf, span);
  if (fx.drive > 0) {
    // Dividing by tanh(g) maps an input of 1 back to 1, while quieter parts rise: with drive 1,
    // 0.5 becomes about 0.79.
    const double g = 1.0 + fx.drive, norm = 1.0 / std::tanh(g);
    for (float& x : buf) x = static_cast<float>(std::tanh(g * x) * norm);
  }
  if (fx.crush.rate > 0) {
    // Starting at 1.0 makes the first sample be taken at once rather than holding zero. A rate of
    // 11025 gives a step of 0.25, so a new value is then taken every fourth sample.
    double acc = 1.0, held = 0;
    const double step = fx.crush.rate / kSr;
    for (float& x : buf) {
      acc += step;
      if (acc >= 1.0) acc -= 1.0, held = x;
      x = static_cast<float>(held);
    }
  }
  if (fx.crush.bits > 0) {
    // 4 bits give 8 levels per unit, so values land on multiples of 0.125.
    const double levels = std::exp2(fx.crush.bits - 1);
    for (float& x : buf) x = static_cast<float>(std::round(x * levels) / levels);
  }
}

void ApplyEcho(const Echo& e, std::vector<float>& buf) {
  const size_t d = static_cast<size_t>(std::lround(e.delay * kSr));
  if (d == 0 || e.mix <= 0) return;
  std::vector<float> line(d, 0.0f);
  size_t pos = 0;
  for (float& x : buf) {
    float delayed = line[pos];
    // Feeding the delayed sound back makes the repeats die away: feedback 0.35 and mix 0.4 give
    // 0.4, 0.14, 0.049. The slot is read before it is overwritten, which makes the delay exactly d
    // samples.
    line[pos] = static_cast<float>(x + e.feedback * delayed);
    pos = (pos + 1) % d;
    x = static_cast<float>(x + e.mix * delayed);
  }
}

// Four parallel combs build the decaying tail and two allpasses in series thicken it. The dry
// sound stays at full level and the wet is added on top.
void ApplyReverb(const Reverb& r, std::vector<float>& buf) {
  if (r.mix <= 0) return;
  static constexpr double kCombMs[] = {29.7, 37.1, 41.1, 43.7};
  static constexpr double kAllpassMs[] = {5.0, 1.7};
  const double scale = 0.6 + 0.8 * r.size;
  // For sizes 0 to 1 this runs from 0.72 to 0.92, below 1, so the tail decays. Size 0.5 gives 0.82
  // and leaves the comb lengths unscaled.
  const double feedback = 0.72 + 0.2 * r.size;
  struct Line {
    std::vector<double> data;
    size_t pos = 0;
    double low = 0;
  };
  std::vector<Line> combs, passes;
  for (double ms : kCombMs) combs.push_back({std::vector<double>(static_cast<size_t>(ms * scale * kSr / 1000), 0.0)});
  for (double ms : kAllpassMs) passes.push_back({std::vector<double>(static_cast<size_t>(ms * kSr / 1000), 0.0)});
  for (float& x : buf) {
    double in = x * 0.25, wet = 0;
    for (auto& c : combs) {
      double out = c.data[c.pos];
      // A lowpass inside the loop takes more treble on each round, so a higher damp gives a darker
      // tail.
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
      wet = delayed - 0.6 * v;
    }
    x = static_cast<float>(x + r.mix * wet);
  }
}

void ApplyBusFx(const BusFx& fx, std::vector<float>& buf) {
  // Echo runs first, so its repeats are reverberated too. The buffer does not grow, and tails are
  // cut at its end.
  if (fx.echo.delay > 0) ApplyEcho(fx.echo, buf);
  ApplyReverb(fx.reverb, buf);
}

void DcBlock(std::vector<float>& buf) {
  // Places the corner near 8 Hz, with r about 0.9989. A constant input gives x - x1 = 0, so the
  // output fades by r per sample.
  const double r = 1.0 - 2.0 * kPi * 8.0 / kSr;
  double x1 = 0, y1 = 0;
  for (float& x : buf) {
    double y = x - x1 + r * y1;
    x1 = x;
    y1 = y;
    x = static_cast<float>(y);
  }
}

void Normalise(std::vector<float>& buf, double peakDb) {
  float peak = 0;
  for (float x : buf) peak = std::max(peak, std::abs(x));
  // A silent buffer is left alone, since scaling would divide by zero.
  if (peak <= 0) return;
  const double k = std::pow(10.0, peakDb / 20.0) / peak;
  for (float& x : buf) x = static_cast<float>(x * k);
}

// ---------------------------------------------------------------- voices

bool IsNoise(Osc o) { return o == Osc::Noise || o == Osc::Pink || o == Osc::Brown || o == Osc::Dust; }



// Returns the correction that rounds off a jump at the phase wrap: -1 just after it, near +1 just
// before it, and 0 further than one step dt away. It expects t from 0 up to 1, and dt below 0.5 so
// the two zones do not overlap.
double Blep(double t, double dt) {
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
    // A triangle has corners but no jumps, so it needs no correction.
    case Osc::Triangle: return 1.0 - 4.0 * std::abs(p - 0.5);
    default: {  // square with duty, offset so it carries no DC
      double v = p < duty ? 1.0 : -1.0;
      v += Blep(p, dt);
      // Shifts the phase so that the falling edge at p = duty lies at the wrap, where Blep expects
      // a jump.
      double q = p + 1.0 - duty;
      v -= Blep(q - std::floor(q), dt);
      // With duty 0.25 the mean is -0.5, so the levels become 1.5 and -0.5, which average to zero.
      return v - (2.0 * duty - 1.0);
    }
  }
}

// The note lasts the gate plus the release and has at least one sample. Noise ignores the pitches;
// otherwise each pitch gets its own set of unison voices.
std::vector<float> RenderNote(const Voice& v, const std::vector<Sweep>& pitches, double gate, uint64_t seed) {
  const double len = std::max(0.0, gate) + v.env.r;
  const size_t n = std::max<size_t>(1, static_cast<size_t>(std::lround(len * kSr)));
  std::vector<float> out(n);
  Rng rng(seed);

  struct Partial {
    // Points into the caller's pitches, which must outlive the loop.
    const Sweep* pitch;
    double detune, phase, modPhase;
  };
  std::vector<Partial> partials;
  if (!IsNoise(v.osc)) {
    for (const auto& p : pitches) {
      for (int u = 0; u < v.unison; ++u) {
        // Spreads the voices evenly: three with detune 10 sit at -10, 0 and 10 cents. A lone voice
        // skips this, as the formula would divide by zero.
        double cents = v.unison > 1 ? v.detune * (2.0 * u / (v.unison - 1) - 1.0) : 0.0;
        partials.push_back({&p, std::exp2(cents / 1200.0), v.unison > 1 ? rng.Uniform() : 0.0, 0.0});
      }
    }
  }
  // Dividing by the square root keeps loudness roughly steady as partials are added: four are
  // halved.
  const double norm = partials.empty() ? 1.0 : 1.0 / std::sqrt(static_cast<double>(partials.size()));
  double b0 = 0, b1 = 0, b2 = 0, brown = 0, grain = 0;  // noise colouring
  static const double kGrainDecay = std::exp(-1.0 / (0.0012 * kSr));
  // This draw happens even without tremolo. Adding or moving draws changes the noise a given seed
  // produces.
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
          b0 = 0.99765 * b0 + w * 0.0990460;
          b1 = 0.96300 * b1 + w * 0.2965164;
          b2 = 0.57000 * b2 + w * 1.0526913;
          s = (b0 + b1 + b2 + w * 0.1848) * 0.25;
          break;
        case Osc::Brown:
          brown = (brown + 0.02 * w) / 1.02;
          s = brown * 3.5;
          break;
        default:  // dust: sparse crackles, each a grain of noise dying away within a few milliseconds
          // The chance per sample makes density the mean number of grains per second. A new grain
          // replaces what is left of the old one.
          if (rng.Uniform() < v.density / kSr) grain = 0.3 + 0.7 * rng.Uniform();
          grain *= kGrainDecay;
          s = w * grain;
          break;
      }
    } else {
      double vib = 1.0;
      if (v.vibrato.depth > 0) {
        // Vibrato grows in over 0.15 s once the delay has passed.
        double ramp = v.vibrato.delay > 0 ? std::clamp((t - v.vibrato.delay) / 0.15, 0.0, 1.0) : 1.0;
        vib = std::exp2(v.vibrato.depth * ramp * std::sin(2.0 * kPi * v.vibrato.rate * t) / 12.0);
      }
      for (auto& p : partials) {
        const double f = p.pitch->At(t, len) * p.detune * vib;
        // The cap keeps the step below half a cycle per sample and within what Blep can handle.
        const double dt = std::min(f / kSr, 0.49);
        double ph = p.phase;
        if (v.fm.index > 0) {
          p.modPhase += f * v.fm.ratio / kSr;
          p.modPhase -= std::floor(p.modPhase);
          // The modulator shifts the phase used for this sample and leaves the stored phase alone.
          // Wrapping again keeps ph in the 0 to 1 range Wave needs.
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
        // Crossing into a new segment makes the old target the new start, so the level glides
        // between random points without jumps.
        while (static_cast<long>(pos) > tremSegment) {
          tremFrom = tremTo;
          tremTo = 1 - v.am.depth * rng.Uniform();
          ++tremSegment;
        }
        const double u = pos - std::floor(pos);
        amp *= tremFrom + (tremTo - tremFrom) * u;
      } else {
        // Starts at full level and dips to 1 - depth halfway through a cycle.
        amp *= 1.0 - v.am.depth * (0.5 - 0.5 * std::cos(2.0 * kPi * v.am.rate * t));
      }
    }
    out[i] = static_cast<float>(s * amp);
  }
  ApplyNoteFx(v.fx, out, len);
  // Gain follows the effects, so it changes loudness without changing how hard drive saturates.
  if (v.gain != 1)
    for (float& x : out) x = static_cast<float>(x * v.gain);
  return out;
}

// Adds to what is there and drops what runs past the end of dst. A negative start counts as 0.
void AddAt(std::vector<float>& dst, const std::vector<float>& src, double startSeconds, double gain) {
  const size_t off = static_cast<size_t>(std::lround(std::max(0.0, startSeconds) * kSr));
  for (size_t i = 0; i < src.size() && off + i < dst.size(); ++i) dst[off + i] += static_cast<float>(src[i] * gain);
}

// --- parsing voices and effects

double ParseHz(const json& j, const std::string& ptr) {
  if (j.is_string()) {
    auto midi = ParseNoteName(j.get<std::string>());
    if (!midi) Fail(ptr, "expected a frequency in Hz or a note name like \"A4\" or \"F#3\", got " + Show(j));
    // Note names skip the range check; they reach from Cb0, about 15 Hz, to B#8, about 8372 Hz.
    return MidiHz(*midi);
  }
  return Number(j, ptr, 1, 20000);
}

Sweep ParseSweep(const json& j, const std::string& ptr) {
  Sweep s;
  if (!j.is_object()) {
    // A plain value is a sweep that stays put.
    s.from = s.to = ParseHz(j, ptr);
    return s;
  }
  Obj o(j, ptr);
  s.from = ParseHz(o.Need("from"), o.Sub("from"));
  s.to = o.Find("to") ? ParseHz(*o.Find("to"), o.Sub("to")) : s.from;
  s.time = o.Num("time", 0, 0, kMaxSeconds);
  // The index is cast directly, so the words must stay in the order of Curve's values.
  s.curve = static_cast<Curve>(o.Choice("curve", 0, {"exp", "smooth", "linear"}));
  o.Done();
  return s;
}

FilterParams ParseFilter(const json& j, const std::string& ptr) {
  Obj o(j, ptr);
  FilterParams f;
  // The default of -1 makes the key required. The order of kFilterNames must match FilterType.
  f.type = static_cast<FilterType>(o.Choice("type", -1, kFilterNames));
  f.cutoff.from = ParseHz(o.Need("from"), o.Sub("from"));
  f.cutoff.to = o.Find("to") ? ParseHz(*o.Find("to"), o.Sub("to")) : f.cutoff.from;
  f.cutoff.time = o.Num("time", 0, 0, kMaxSeconds);
  f.cutoff.curve = static_cast<Curve>(o.Choice("curve", 0, {"exp", "smooth", "linear"}));
  f.q = o.Num("q", 0.707, 0.3, 30);
  o.Done();
  return f;
}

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
    // The default 0 lies outside the accepted range and means off; rate works the same way.
    fx.crush.bits = co.Int("bits", 0, 1, 16);
    fx.crush.rate = co.Num("rate", 0, 100, kSr);
    co.Done();
  }
}

void ParseBusFx(Obj& o, BusFx& fx) {
  if (const json* e = o.Find("echo")) {
    Obj eo(*e, o.Sub("echo"));
    fx.echo.delay = eo.NeedNum("delay", 0.001, 4);
    // The limit below 1 is what makes ApplyEcho's repeats decay.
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

// Leaves Done to the caller, which may have more keys to read from the same object.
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
    v.detune = uo.Num("detune", 10, 0, 100);
    uo.Done();
  }
  if (const json* j = o.Find("env")) {
    Obj eo(*j, o.Sub("env"));
    // The current values serve as defaults, so an envelope set before the call survives where the
    // recipe is silent. The curve goes back to 1 instead.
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


void EdgeFades(std::vector<float>& buf, double fadeOut) {
  // 44 samples of linear fade-in, starting from zero, avoid a click at the start.
  const size_t in = std::min(buf.size(), static_cast<size_t>(0.001 * kSr));
  for (size_t i = 0; i < in; ++i) buf[i] = static_cast<float>(buf[i] * static_cast<double>(i) / static_cast<double>(in));
  const size_t out = std::min(buf.size(), static_cast<size_t>(fadeOut * kSr));
  for (size_t i = 0; i < out; ++i) {
    // Counts back from the last sample, and squaring makes the fade gentler near silence: three
    // samples get 1/16, 1/4 and 9/16.
    double w = static_cast<double>(i + 1) / static_cast<double>(out + 1);
    buf[buf.size() - 1 - i] = static_cast<float>(buf[buf.size() - 1 - i] * w * w);
  }
}

}  // namespace bm::sfx::detail
