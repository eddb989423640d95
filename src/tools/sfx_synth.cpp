// brakmoor-sfx's synthesiser: sound effects from layers, recipe files, WAV output, clip analysis and the command line.
//
// Sections: sounds | output and analysis | command line. Recipe checking is in sfx_recipe.cpp, the dsp and
// voices in sfx_voice.cpp, the music in sfx_music.cpp.
#include "tools/sfx_synth.h"

#include "engine/data_reader.h"
#include "tools/sfx_music.h"
#include "tools/sfx_voice.h"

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

// Turns recipes into clips, WAV files and optional measurements. RunSfx walks the named files:
// RenderRecipeFile reads the JSON, RenderRecipe picks music or sound, and WriteWav stores the
// samples. A sound is first parsed into a SoundRecipe with its ranges checked, so RenderSound can
// work without checks of its own; it renders a layer's repeats into a bus, sums the buses and then
// treats the whole mix. Refusals travel as exceptions up to RenderRecipeFile, which turns them
// into one error text. No state passes from one recipe to the next.
RecipeError::RecipeError(std::string p, std::string r)
    : std::runtime_error(p + ": " + r), pointer(std::move(p)), reason(std::move(r)) {}

using namespace detail;

namespace {

// ---------------------------------------------------------------- sounds

struct Layer {
  Voice voice;
  Sweep pitch;
  double start = 0;
  double gate = -1;  // < 0: until the clip's end (minus the release)
  int count = 1;
  // Repeat k starts k * every seconds after the first, k * pitchStep semitones away, at gainStep
  // to the power k.
  double every = 0.1, pitchStep = 0, gainStep = 1;
  BusFx bus;
};

// Times are in seconds. A one-shot uses fade and a loop uses crossfade, so RenderSound reads one
// of the two.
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

// Keys must be looked up before Done, which refuses those nobody asked for. The length is read
// first because it bounds fade, crossfade and the layers' start times.
SoundRecipe ParseSound(const json& j) {
  Obj o(j, "");
  o.Str("about");
  SoundRecipe r;
  r.length = o.NeedNum("length", 0.005, 60);
  r.loop = o.Bool("loop", false);
  r.seed = static_cast<uint64_t>(o.Int("seed", 1, 0, 1 << 30));
  r.peakDb = o.Num("peak", -1, -40, -1);
  r.fade = o.Num("fade", 0.01, 0, r.length / 2);
  // A 0.2 s clip defaults to 0.05 s. The limit of half the length keeps the blended head inside
  // the clip.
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
      if (IsNoise(l.voice.osc)) Fail(lo.Sub("freq"), "noise oscillators have no pitch; shape them with \"filter\"");
      l.pitch = ParseSweep(*f, lo.Sub("freq"));
    }
    l.start = lo.Num("start", 0, 0, r.length);
    // A missing duration stays at -1, which a recipe cannot give itself, so it marks "until the
    // end" without doubt.
    l.gate = lo.Num("duration", -1, 0, kMaxSeconds);
    if (const json* rep = lo.Find("repeat")) {
      Obj ro(*rep, lo.Sub("repeat"));
      l.count = ro.Int("count", 1, 1, 256);
      l.every = ro.NeedNum("every", 0.001, 60);
      l.pitchStep = ro.Num("pitchStep", 0, -24, 24);
      l.gainStep = ro.Num("gainStep", 1, 0, 2);
      ro.Done();
    }
    // ParseVoice has already read the filter, drive and crush keys. Echo and reverb are kept apart
    // because they run once over the layer's bus, not per note.
    ParseBusFx(lo, l.bus);
    lo.Done();
    r.layers.push_back(std::move(l));
  }
  o.Done();
  return r;
}


// Loop clips are rendered `xf` samples longer; the overhang is crossfaded (equal power) into the head,
// so the last sample runs straight into the first.
void LoopCrossfade(std::vector<float>& buf, size_t n, size_t xf) {
  for (size_t i = 0; i < xf; ++i) {
    // The half-sample offset keeps the weights symmetric: with xf = 4, u is 0.125, 0.375, 0.625,
    // 0.875.
    double u = (static_cast<double>(i) + 0.5) / static_cast<double>(xf);
    double in = std::sin(0.5 * kPi * u), out = std::cos(0.5 * kPi * u);
    buf[i] = static_cast<float>(buf[i] * in + buf[n + i] * out);
  }
  buf.resize(n);
  // The blend can leave a constant offset, so the mean is taken out afterwards. Subtracting one
  // constant leaves the steps between samples, the seam included, as they were.
  double mean = 0;
  for (float x : buf) mean += x;
  mean /= static_cast<double>(n);
  for (float& x : buf) x = static_cast<float>(x - mean);
}

Clip RenderSound(const SoundRecipe& r) {
  const size_t n = static_cast<size_t>(std::lround(r.length * kSr));
  const size_t xf = r.loop ? static_cast<size_t>(std::lround(r.crossfade * kSr)) : 0;
  // For a loop the overhang counts as part of the span, so notes keep sounding into the stretch
  // that LoopCrossfade folds back.
  const double span = static_cast<double>(n + xf) / kSr;
  std::vector<float> mix(n + xf, 0.0f);
  for (size_t li = 0; li < r.layers.size(); ++li) {
    const Layer& l = r.layers[li];
    std::vector<float> bus(mix.size(), 0.0f);
    for (int k = 0; k < l.count; ++k) {
      const double at = l.start + k * l.every;
      // Start times grow with k, so once one repeat begins past the end the later ones do too.
      if (at >= span) break;
      // A one-shot without a duration closes its gate early enough for the release to fit: length
      // 1, start 0.3 and release 0.2 give a gate of 0.5. A loop holds the gate to the end of the
      // span instead, and AddAt cuts off the release.
      const double gate = l.gate >= 0 ? std::min(l.gate, span - at) : r.loop ? span - at : std::max(0.0, r.length - at - l.voice.env.r);
      const std::vector<Sweep> pitch{l.pitch.Scaled(std::exp2(k * l.pitchStep / 12.0))};
      // The layer number and repeat index go into the seed, giving notes their own random streams
      // while the same recipe still renders the same. With a gainStep of 0 the first repeat sounds
      // at full gain, since pow(0, 0) is 1, and later ones are silent.
      AddAt(bus, RenderNote(l.voice, pitch, gate, MixSeed(r.seed, li + 1, static_cast<uint64_t>(k))), at, std::pow(l.gainStep, k));
    }
    // Running on the bus lets an echo of one repeat ring on under the next.
    ApplyBusFx(l.bus, bus);
    for (size_t i = 0; i < mix.size(); ++i) mix[i] += bus[i];
  }
  ApplyNoteFx(r.masterFx, mix, span);
  ApplyBusFx(r.masterBus, mix);
  // This comes before the edge work: the filter has memory and would disturb a faded edge or a
  // matched seam.
  DcBlock(mix);
  if (r.loop) LoopCrossfade(mix, n, xf);
  else EdgeFades(mix, r.fade);
  // Normalising goes last, since the steps above change the peak.
  Normalise(mix, r.peakDb);
  return {std::move(mix), r.loop};
}

// ---------------------------------------------------------------- output and analysis

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Puts the input in bit-reversed order, with j counting as a mirrored i: for n = 8 it runs 4, 2,
  // 6, 1, 5, 3, 7. Swapping when i < j exchanges a pair once instead of undoing it later.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Joins pairs of finished transforms of len / 2 into one of len, with wk stepping round the unit
  // circle.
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

// Shifting gives little-endian order on any host: 44100 in four bytes is 44 AC 00 00 in hex.
void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// This text is kept by hand, so a key, range or default changed in the parsers must be changed
// here too.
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
  // The cast matters because isalnum is undefined for negative char values. Dots and path
  // separators are refused, as the stem becomes the output file's name.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

}  // namespace

Clip RenderRecipe(const json& recipe) {
  if (!recipe.is_object()) Fail("", "expected an object, got " + Show(recipe));
  // "tempo" is tested first, so a recipe that also has "layers" is read as music.
  if (recipe.contains("tempo")) return RenderMusicRecipe(recipe);
  if (recipe.contains("layers")) return RenderSound(ParseSound(recipe));
  Fail("", "a sound recipe needs \"layers\", a music recipe \"tempo\"");
}

bool RenderRecipeFile(const std::filesystem::path& file, Clip& clip, std::string& error) {
  // The file and its JSON through the data-reading kit: bounded regular files, no key twice.
  const std::optional<std::string> text = ReadDataFile(file.string(), error);
  if (!text) return false;
  json j;
  try {
    j = ParseDataJson(*text);
  } catch (const DataError& e) {
    error = DataErrorText(file.string(), e);
    return false;
  }
  try {
    // If rendering throws, the assignment does not happen and the caller's clip keeps its old
    // contents.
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
  // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36. One second of sound has
  // 88200 data bytes, so 88236 is written.
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, kSampleRate, 4);
  // Bytes per second, then bytes per sample frame and bits per sample; the three must agree with
  // the 16-bit mono format.
  PutLe(out, kSampleRate * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, dataBytes, 4);
  for (float x : samples) {
    // Scaling by 32767 keeps both directions equal: 1.0 gives 32767 and -1.0 gives -32767.
    // Clamping first keeps the value within int16_t.
    const long v = std::lround(std::clamp(static_cast<double>(x), -1.0, 1.0) * 32767.0);
    PutLe(out, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF, 2);
  }
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    // The stream lives in its own scope so that it is closed before the rename.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f.flush()) {
      error = file.string() + ": cannot write the file";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    error = file.string() + ": cannot write the file: " + ec.message();
    // The message was built first because this call overwrites ec.
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

// Takes level, offset and step figures in one pass over the samples, then the centroid from
// overlapping FFT frames. An empty clip returns zeros, which also avoids dividing by its length.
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
      // Zero counts as positive, so the run -0.1, 0, 0.1 is one crossing. A 440 Hz sine gives
      // about 880 per second.
      crossings += (s[i - 1] < 0) != (s[i] < 0);
      st.maxStep = std::max(st.maxStep, static_cast<double>(std::abs(s[i] - s[i - 1])));
    }
  }
  st.dc = sum / n;
  st.rms = std::sqrt(sq / n);
  st.zeroCrossingRate = static_cast<double>(crossings) / st.seconds;
  st.seamStep = std::abs(s.back() - s.front());
  // Both ends walk inward to the first sample at 1% of the peak. In a silent clip nothing lies
  // below the zero threshold, so its full length counts as active.
  size_t first = 0, last = s.size() - 1;
  while (first < last && std::abs(s[first]) < st.peak * 0.01) ++first;
  while (last > first && std::abs(s[last]) < st.peak * 0.01) --last;
  st.activeSeconds = static_cast<double>(last - first + 1) / kSr;

  constexpr size_t kFrame = 2048;
  double weighted = 0, total = 0;
  std::vector<std::complex<double>> buf(kFrame);
  for (size_t start = 0; start < s.size(); start += kFrame / 2) {
    for (size_t i = 0; i < kFrame; ++i) {
      // The Hann window fades a frame's ends to limit leakage between bins; frames overlap by half
      // to make up for the faded parts.
      const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / kFrame);
      // The last frames run past the end and are filled with zeros.
      buf[i] = start + i < s.size() ? s[start + i] * w : 0.0;
    }
    Fft(buf);
    // Bin 0 is skipped so that DC does not pull the mean down, and the upper half only mirrors the
    // lower for real input. Bins are about 21.5 Hz apart, so bin 100 stands for about 2153 Hz.
    for (size_t k = 1; k < kFrame / 2; ++k) {
      const double power = std::norm(buf[k]);
      weighted += power * static_cast<double>(k) * kSr / kFrame;
      total += power;
    }
  }
  st.centroid = total > 0 ? weighted / total : 0;
  return st;
}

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
      // Stepping i here keeps the folder from being read as a recipe.
      outDir = args[++i];
    } else if (a == "--stats") {
      stats = true;
    } else if (a.size() > 1 && a[0] == '-') {
      err << "brakmoor-sfx: unknown option \"" << a << "\" (see --help)\n";
      return 2;
    } else {
      // A lone "-" also lands here, and the extension check below refuses it.
      files.push_back(a);
    }
  }
  if (outDir.empty() || files.empty()) {
    err << "usage: brakmoor-sfx --out DIR [--stats] RECIPE.json... (see --help)\n";
    return 2;
  }
  std::error_code ec;
  // The result is not read here: a folder that could not be made shows up when WriteWav cannot
  // open its temporary file.
  std::filesystem::create_directories(outDir, ec);
  bool failed = false;
  for (const auto& f : files) {
    const std::filesystem::path path(f);
    const std::string stem = path.stem().string();
    if (path.extension() != ".json" || !SafeStem(stem)) {
      err << f << ": a recipe is NAME.json, NAME made of letters, digits, '_' and '-'\n";
      failed = true;
      continue;
    }
    Clip clip;
    std::string error;
    // The write is tried only after a good render, so error holds the text of whichever step
    // failed. A failure moves on to the next file and is remembered for the exit status.
    if (!RenderRecipeFile(path, clip, error) || !WriteWav(std::filesystem::path(outDir) / (stem + ".wav"), clip.samples, error)) {
      err << error << "\n";
      failed = true;
      continue;
    }
    if (stats) {
      // These figures come from the float samples, before rounding to 16 bits.
      const ClipStats s = Analyse(clip.samples);
      out << stem << ": " << s.seconds << " s, active " << s.activeSeconds << " s, peak " << s.peak << ", rms " << s.rms << ", dc " << s.dc
          << ", zcr " << s.zeroCrossingRate << "/s, centroid " << s.centroid << " Hz" << (clip.loop ? ", seam " : "")
          << (clip.loop ? std::to_string(s.seamStep) + " (max step " + std::to_string(s.maxStep) + ")" : "") << "\n";
    }
  }
  return failed ? 2 : 0;
}

}  // namespace bm::sfx
