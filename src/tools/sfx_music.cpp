// brakmoor-sfx's sequencer: instruments, note patterns, chords, sections and the song, mixed on one bus.
#include "tools/sfx_music.h"

#include "tools/sfx_voice.h"

namespace bm::sfx::detail {

namespace {

// Turns a JSON music recipe into one mono mix in two stages. ParseMusic checks the recipe and
// resolves its names: instruments come first, because a pattern's text is read for the instrument
// that plays it, then patterns, sections and the song order. RenderMusic then walks the whole song
// once per instrument, lays that instrument's notes or drum hits on a shared bus, runs its effects
// and adds it to the mix before the master effects. Bad input goes to Fail with the place in the
// recipe, and the code after such a call relies on Fail not returning.
enum class Drum { Kick, Snare, Hat, OpenHat, Tom, Crash, Clap };
// Same order as Drum: ParseMusic casts the position in this list to the enum, so "hat" at position
// 2 becomes Drum::Hat.
const std::vector<std::string> kDrumNames = {"kick", "snare", "hat", "openhat", "tom", "crash", "clap"};

// The drum flag decides which fields count: kind, tune, decay and gain for a drum, voice, octave
// and legato for a melodic instrument. The bus effects apply to both.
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

// The step counts from the start of the pattern, not of its bar: with 16 steps a bar, the first
// step of the second bar is 16.
struct NoteEvent {
  int step = 0, len = 1;
  std::vector<int> notes;  // MIDI numbers; empty for a drum hit
  double velocity = 1;
};

// A parsed pattern has at least one bar, which the divisions by its bar count in ParseMusic and
// RenderMusic depend on.
struct Pattern {
  int bars = 0;
  std::vector<NoteEvent> events;
};

struct Part {
  // Index into MusicRecipe::instruments, so that list must keep its order once parts exist.
  size_t instrument = 0;
  Pattern pattern;
};

struct Section {
  // Length of the longest part; shorter parts repeat to fill it.
  int bars = 0;
  std::vector<Part> parts;
};

struct MusicRecipe {
  double tempo = 120;
  // Both are per bar: beats and tempo set how long a bar lasts, steps only how finely it is
  // divided.
  int steps = 16, beats = 4;
  // Share of a step by which odd steps are delayed.
  double swing = 0;
  uint64_t seed = 1;
  double peakDb = -1;
  // Seconds kept after the last bar for notes and effects to ring out.
  double tail = 3;
  std::vector<Instrument> instruments;
  std::vector<Section> song;
  NoteFx masterFx;
  BusFx masterBus;
};

// Chord notes placed around the instrument's octave, so neighbouring chords share a register.
std::vector<int> VoiceChord(const ChordShape& c, int octave, int transpose) {
  // The lowest note allowed is centre - 6 and the highest centre + 5: octave 4 gives 66, so chords
  // lie within 60 to 71.
  const int centre = 12 * (octave + 1) + 6;
  std::vector<int> notes;
  for (int iv : c.intervals) {
    // The second modulo is for negative sums, as a downward transposition can give: -1 becomes 11.
    int pc = ((c.root + transpose + iv) % 12 + 12) % 12;
    // Lifts the pitch class to its one place in the window. A root of 7 with intervals 0, 4 and 7
    // at octave 4 gives 67, 71 and 62, sorted below to 62, 67, 71. Transposing a chord by 12
    // therefore changes nothing, while a single note moves an octave.
    int m = centre - 6 + ((pc - (centre - 6)) % 12 + 12) % 12;
    // Intervals an octave apart fold onto the same note, which must sound once and not doubly
    // loud.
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
    // One blank piece is dropped at each end, so a pattern may be written with or without outer
    // bar lines. A blank bar in between stays and fails the step count below.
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
      // A rest adds no event; only the position moves on below, so ".:4" is four silent steps.
      if (body == ".") {
      } else if (body == "-") {
        // The last event must end exactly where this token starts, so a hold after a rest is
        // refused. A hold may cross a bar line: with 16 steps, a note at step 14 of length 2 ends
        // at 16, the first step of the next bar.
        if (p.events.empty() || p.events.back().step + p.events.back().len != global)
          Fail(ptr, where + ": \"-\" must follow a note or another \"-\"");
        p.events.back().len += len;
      } else if (ins.drum) {
        // Drum hits carry their loudness here and ignore the transposition; notes and chords get
        // velocity 1.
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
    // An exact fit keeps the following bars on the grid, since their positions are computed as bar
    // number times steps.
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
  // Splits at the first sign, so "@bass-5" is the pattern "bass" moved down 5 semitones, and a
  // name holding + or - cannot be referred to.
  if (auto sign = ref.find_first_of("+-"); sign != std::string::npos) {
    std::string num = ref.substr(sign + 1);
    if (num.empty() || num.size() > 2 || !std::all_of(num.begin(), num.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      Fail(ptr, "a transposition after the pattern name is + or - a number of semitones, like \"@bass+5\"");
    transpose = std::stoi(num) * (ref[sign] == '-' ? -1 : 1);
    ref = ref.substr(0, sign);
  }
  auto pat = patterns.find(ref);
  if (pat == patterns.end()) Fail(ptr, "no pattern named \"" + ref + "\"");
  // The shared text is parsed anew for each use, because octave and drum tokens depend on the
  // instrument. Errors point at the pattern's definition, not at the part that uses it.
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
      // The mere presence of "drum" makes it a drum; otherwise the entry is read as a voice.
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
      // Taken before the push, so the size is the index the new instrument will have.
      byName[in.name] = m.instruments.size();
      m.instruments.push_back(std::move(in));
    }
  }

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
        // A list of pieces is joined end to end. With 16 steps a bar, a piece after one of 2 bars
        // has its events moved by 32 steps.
        if (part.value().is_array()) {
          if (part.value().empty()) Fail(ptr, "expected at least one piece");
          for (size_t k = 0; k < part.value().size(); ++k) {
            Pattern piece = ResolvePiece(part.value()[k], ptr + "/" + std::to_string(k), o.Sub("patterns"), patterns, m.steps, instrument);
            for (auto ev : piece.events) {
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
      // Runs after all parts are read, when the section's length is final. Parts of 4 and 2 bars
      // fit, the shorter playing twice; 4 and 3 bars are refused, since the repeat count in
      // RenderMusic is a whole division.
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
    // 8 bars of 4 beats at tempo 120 add 16 seconds; the tail is not counted.
    seconds += it->second.bars * m.beats * 60.0 / m.tempo;
  }
  if (seconds > kMaxSeconds) Fail(o.Sub("song"), "the song lasts " + Fmt(seconds) + " s, at most " + Fmt(kMaxSeconds) + " s");
  o.Done();
  return m;
}

// The drum kit, built from the same voices as everything else.
void AddDrumHit(const Instrument& ins, double velocity, uint64_t seed, double at, std::vector<float>& bus) {
  // Tune is in semitones, so 12 doubles the frequencies and -12 halves them.
  const double tune = std::exp2(ins.tune / 12.0), dec = ins.decay, gain = ins.gain * velocity;
  // Plays one layer of a drum. With no sustain and a gate of attack plus decay, the layer's own
  // decay sets its length, and a step length in the pattern has no effect on it. The salt gives
  // layers of one hit different seeds.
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
  // The cutoff follows the tuning as well, so that tune is heard on noise drums such as the hats.
  // Equal ends keep it still during the hit.
  auto filt = [tune](FilterType type, double hz, double q = 0.707) {
    FilterParams f;
    f.type = type;
    f.cutoff.from = f.cutoff.to = hz * tune;
    f.q = q;
    return f;
  };
  switch (ins.kind) {
    case Drum::Kick: {
      // A sine falling from 150 to 45 Hz makes the thump, and 6 ms of high noise the click; the
      // click keeps its length whatever the decay.
      Voice body = tone(Osc::Sine, 0.42 * dec, 2.5, 1.0);
      body.fx.drive = 0.8;
      hit(body, {150, 45, 0.09 * dec, Curve::Exp}, 1);
      hit(noise(0.006, 2, 0.25, {filt(FilterType::Highpass, 2500)}), {}, 2);
      break;
    }
    case Drum::Snare:
      hit(tone(Osc::Triangle, 0.12 * dec, 2, 1.2), {230, 175, 0.06, Curve::Exp}, 1);
      hit(noise(0.2 * dec, 2.2, 1.6, {filt(FilterType::Highpass, 1200), filt(FilterType::SvLowpass, 8000)}), {}, 2);
      break;
    case Drum::Clap:
      // Three noise bursts at 0, 11 and 22 ms. The first two last 12 ms, and only the last one
      // stretches with the decay. They bypass hit, which would place them all at the same moment.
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
  // Tempo 120 with 4 beats and 16 steps gives 0.125 s a step.
  const double stepSeconds = 60.0 / m.tempo * m.beats / m.steps;
  int totalBars = 0;
  for (const auto& s : m.song) totalBars += s.bars;
  const double songSeconds = totalBars * m.steps * stepSeconds;
  // One instrument at a time, so only its own track and the mix are held in memory.
  std::vector<float> mix(static_cast<size_t>(std::lround((songSeconds + m.tail) * kSr)), 0.0f);
  std::vector<float> bus(mix.size());
  for (size_t which = 0; which < m.instruments.size(); ++which) {
    const Instrument& ins = m.instruments[which];
    // The bus is reused, so the previous instrument's track must be cleared or it would be mixed
    // in twice.
    std::fill(bus.begin(), bus.end(), 0.0f);
    // Counts this instrument's events in playing order, so a repeated bar gets new seeds, while
    // editing one instrument leaves the seeds of the others alone.
    uint64_t counter = 0;
    int barOffset = 0;
    for (const auto& sec : m.song) {
      for (const auto& part : sec.parts) {
        if (part.instrument != which) continue;
        for (int rep = 0; rep < sec.bars / part.pattern.bars; ++rep) {
          for (const auto& ev : part.pattern.events) {
            const int step = (barOffset + rep * part.pattern.bars) * m.steps + ev.step;
            // Swing moves the start of odd steps, counted from the start of the song: with 0.5 and
            // 0.125 s steps, step 1 starts at 0.1875 s instead of 0.125 s.
            const double at = (step + (step % 2 == 1 ? m.swing : 0.0)) * stepSeconds;
            const uint64_t seed = MixSeed(m.seed, which + 1, counter++);
            if (ins.drum) {
              AddDrumHit(ins, ev.velocity, seed, at, bus);
            } else {
              std::vector<Sweep> pitches;
              for (int midi : ev.notes) pitches.push_back(Sweep{MidiHz(midi), MidiHz(midi), 0, Curve::Exp});
              // The gate is open for the legato share of the note: 4 steps of 0.125 s at 0.9 give
              // 0.45 s.
              AddAt(bus, RenderNote(ins.voice, pitches, ev.len * stepSeconds * ins.legato, seed), at, ev.velocity);
            }
          }
        }
      }
      // Advances even when the instrument is silent in this section, which keeps its later entries
      // in time with the others.
      barOffset += sec.bars;
    }
    // Runs over the finished track, tail included, so effects can carry over from one section into
    // the next.
    ApplyBusFx(ins.bus, bus);
    for (size_t k = 0; k < mix.size(); ++k) mix[k] += bus[k];
  }
  const double span = static_cast<double>(mix.size()) / kSr;
  ApplyNoteFx(m.masterFx, mix, span);
  ApplyBusFx(m.masterBus, mix);
  DcBlock(mix);
  EdgeFades(mix, m.tail / 2);  // the last notes ring out and the reverb dies away to silence
  // Comes last, because the fades and effects before it change the peak it sets.
  Normalise(mix, m.peakDb);
  return {std::move(mix), false};
}

}  // namespace

// The whole recipe is parsed before any sound is rendered, so a mistake in its last section costs
// no rendering time.
Clip RenderMusicRecipe(const json& recipe) { return RenderMusic(ParseMusic(recipe)); }

}  // namespace bm::sfx::detail
