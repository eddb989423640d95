// Tests for the audio mixer and sources: mixing, looping, ending, the output span, WAV and Ogg Vorbis loading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace bm {
namespace {

// The mixer belongs to the engine, so `engine` has to be declared first: members are built in
// order, and the reference is bound from a finished engine.
struct Mixer : ::testing::Test {
  Engine engine;
  AudioMixer& mixer = engine.audio();

  // Sets up a source on a new object but does not start it. Tests call Play themselves, so they
  // can change the source or its clip beforehand.
  AudioSource* Source(const std::string& clip, bool loop = false, float volume = 1) {
    auto* s = engine.CreateObject("Source")->AddComponent<AudioSource>();
    s->clip = AudioClip{clip};
    s->loop = loop;
    s->volume = volume;
    return s;
  }
  // Mixes the next frames and returns the left channel. Rendering leaves the voices where they
  // are: two calls in a row hear the same span, and only an advance moves on. The buffer starts at
  // 9, a value no test expects, so samples that Render left unwritten would show up as wrong
  // instead of passing for silence.
  std::vector<float> Left(int frames) const {
    std::vector<float> stereo(2 * static_cast<size_t>(frames), 9.0f);
    mixer.Render(stereo.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) {
      EXPECT_EQ(stereo[2 * i], stereo[2 * i + 1]) << "mono clips sound the same on both sides";
      left.push_back(stereo[2 * i]);
    }
    return left;
  }
  // Moves the voices without mixing. Advance takes seconds, so a frame count is divided by the
  // sample rate; tests can then place a voice on an exact sample.
  void AdvanceFrames(int frames) { mixer.Advance(static_cast<double>(frames) / AudioMixer::kSampleRate); }
};

TEST_F(Mixer, VolumeScalesAndVoicesAdd) {
  mixer.LoadClip("a", {0.2f, -0.4f, 0.6f, 0.8f});
  AudioSource* half = Source("a", false, 0.5f);
  half->Play();
  EXPECT_TRUE(half->isPlaying());
  // Half volume gives 0.5 × 0.2 = 0.1, 0.5 × -0.4 = -0.2 and so on. The two extra frames lie past
  // the four-sample clip and must be silence.
  std::vector<float> expect{0.1f, -0.2f, 0.3f, 0.4f, 0, 0};
  std::vector<float> got = Left(6);
  for (size_t i = 0; i < expect.size(); ++i) EXPECT_FLOAT_EQ(got[i], expect[i]) << i;

  AudioSource* full = Source("a");
  // Nothing has advanced since the first voice started, so both voices stand at sample 0 and add
  // sample by sample: got[1] is -0.2 + -0.4 = -0.6.
  full->Play();
  got = Left(4);
  EXPECT_FLOAT_EQ(got[1], -0.6f);
  // 0.4 + 0.8 passes full scale: the limiter bends it under 1 instead of clipping it.
  EXPECT_FLOAT_EQ(got[3], AudioMixer::SoftLimit(1.2f));
  EXPECT_GT(got[3], 0.9f);
  EXPECT_LT(got[3], 1.0f);
  for (float x : {0.0f, 0.3f, -0.6f}) EXPECT_FLOAT_EQ(AudioMixer::SoftLimit(x), x) << "quiet sound is untouched";
  // The limiter works on the negative side too, and even a huge input ends up close to full scale.
  EXPECT_LT(AudioMixer::SoftLimit(-50.0f), -0.99f);
}

TEST_F(Mixer, LoopsWrapAndOneShotsEndAfterTheirLength) {
  mixer.LoadClip("a", {0.1f, 0.2f, 0.3f, 0.4f});
  AudioSource* loop = Source("a", true);
  AudioSource* once = Source("a", false, 0.5f);
  loop->Play();
  once->Play();
  // Three of four frames have passed, so both voices stand on index 3. The one-shot adds 0.5 × 0.4
  // = 0.2 to the loop's 0.4, and after that sample only the loop is left.
  AdvanceFrames(3);
  EXPECT_TRUE(once->isPlaying());
  std::vector<float> got = Left(4);
  EXPECT_FLOAT_EQ(got[0], 0.4f + 0.2f);  // both at their last sample
  EXPECT_FLOAT_EQ(got[1], 0.1f) << "the loop wraps, the one-shot is over";
  EXPECT_FLOAT_EQ(got[2], 0.2f);

  // The fourth frame is the one-shot's last. Rendering past its end above did not finish it,
  // because voices end when time advances.
  AdvanceFrames(1);
  EXPECT_FALSE(once->isPlaying());
  EXPECT_TRUE(loop->isPlaying());
  // The loop has moved 3 + 1 = 4 frames and is back at sample 0. Another 4002 frames in a single
  // step go round 1000 times and leave it at index 2, which holds 0.3.
  AdvanceFrames(4 * 1000 + 2);
  EXPECT_TRUE(loop->isPlaying());
  EXPECT_FLOAT_EQ(Left(1)[0], 0.3f);
  // The finished one-shot has given up its voice; the loop's is the one that remains.
  EXPECT_EQ(mixer.VoiceCount(), 1u);

  // Play on a source that is already playing restarts its voice. A second voice on top of the
  // first would give 0.1 + 0.3 = 0.4 here.
  loop->Play();  // from the start again
  EXPECT_FLOAT_EQ(Left(1)[0], 0.1f);
}

TEST_F(Mixer, SilentSourcesDoNotPlay) {
  mixer.LoadClip("a", {0.5f, 0.5f, 0.5f, 0.5f});
  // The log is shared by the whole process. Clearing the capture makes the count below cover this
  // test's messages alone, and the echo is turned back on once the expected warning has been
  // checked.
  Log::SetEchoToStderr(false);
  Log::ClearCapture();
  AudioSource* unknown = Source("missing");
  unknown->Play();
  // The second Play on the same missing clip must not log again, or a sound triggered repeatedly
  // would flood the log.
  unknown->Play();
  EXPECT_FALSE(unknown->isPlaying()) << "an unknown clip is silence of length 0";
  EXPECT_EQ(Log::Captured().size(), 1u) << "named once";
  EXPECT_TRUE(Log::Contains("missing"));
  Log::SetEchoToStderr(true);

  AudioSource* off = Source("a");
  off->SetEnabled(false);
  off->Play();
  EXPECT_FALSE(off->isPlaying()) << "a disabled source ignores Play";

  AudioSource* playing = Source("a", true);
  playing->Play();
  // Two separate effects are checked: the render straight after is silent with no advance in
  // between, and enabling the source again later does not bring the old voice back.
  playing->SetEnabled(false);
  EXPECT_FLOAT_EQ(Left(1)[0], 0) << "silent at once";
  AdvanceFrames(1);
  playing->SetEnabled(true);
  EXPECT_FALSE(playing->isPlaying()) << "disabling ends the voice";

  AudioSource* hidden = Source("a", true);
  hidden->Play();
  // Hiding and showing the object with no advance in between must still end the voice, so the loss
  // cannot depend on the mixer noticing the hidden state at its next step.
  hidden->object().SetActive(false);
  hidden->object().SetActive(true);
  EXPECT_FALSE(hidden->isPlaying());

  AudioSource* cleared = Source("a", true);
  cleared->Play();
  // The source stays enabled here; the voice ends because the next advance finds no clip on it.
  // The count of 0 afterwards also proves that none of the voices started above linger.
  cleared->clip = {};
  AdvanceFrames(1);
  EXPECT_FALSE(cleared->isPlaying()) << "clearing the clip ends the voice";
  EXPECT_EQ(mixer.VoiceCount(), 0u);
}

TEST_F(Mixer, TheEngineAdvancesByRealTimeAndFeedsTheOutputTheSameSpan) {
  // One second of a ramp that climbs from 0 to 0.99 and repeats every 100 samples, so a span
  // delivered late, twice or with a gap would show wrong values.
  std::vector<float> tone(44100);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(i % 100) / 100.0f;
  mixer.LoadClip("tone", tone);
  std::vector<float> heard;
  // The output receives interleaved stereo, so frame i has its left sample at index 2 * i. Keeping
  // one side is enough for a mono clip.
  mixer.SetOutput([&](const float* stereo, int frames) {
    for (int i = 0; i < frames; ++i) heard.push_back(stereo[2 * i]);
  });
  AudioSource* s = Source("tone");
  s->Play();
  engine.time.timeScale = 0;  // the game clock stops, sound goes on
  // 49 frames of 0.02 s make 0.98 s, just short of the one-second clip; the 50th reaches its end.
  // With timeScale at 0, a mixer driven by game time would still be at 0.
  for (int i = 0; i < 49; ++i) engine.Frame(0.02f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.98, 1e-3);
  engine.Frame(0.02f);
  EXPECT_FALSE(s->isPlaying());
  // The 50 spans have to join up to the whole second. One sample of slack allows for rounding, as
  // 0.02 has no exact float form.
  ASSERT_NEAR(static_cast<double>(heard.size()), 44100, 1);
  // The step of 997 is no multiple of the ramp's 100, so the checks land on different heights: 0,
  // 0.97, 0.94 and so on. The ramp's top is loud enough for the limiter to matter, so the expected
  // value goes through it as well.
  for (size_t i = 0; i < heard.size(); i += 997) ASSERT_FLOAT_EQ(heard[i], AudioMixer::SoftLimit(tone[i])) << i;

  // A long stall moves the voices by all of it but never mixes more than a quarter second.
  s->Play();
  heard.clear();
  // Five seconds outlast the one-second clip, so the voice is over, yet the output gets at most
  // 44100 / 4 = 11025 frames.
  engine.Frame(5.0f);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_LE(heard.size(), 44100u / 4);
}

// ---------------------------------------------------------------- WAV files

std::vector<uint8_t> Wav(int channels, uint32_t rate, int bits, const std::vector<int16_t>& samples, int format = 1) {
  // Builds a WAV file in memory. The parameters go into the header as given, even ones a decoder
  // must refuse, so a test can make a bad file by changing one argument.
  std::vector<uint8_t> b;
  // WAV numbers are little-endian, lowest byte first: 36 becomes 24 00 00 00 in hex.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
  };
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  tag("RIFF");
  put32(36 + dataBytes);
  tag("WAVE");
  tag("LIST");  // an unknown chunk is skipped
  // The chunk declares 3 bytes but takes up 4, because chunks are padded to an even length. A
  // reader that stepped over only 3 would take the padding byte as the start of the next tag and
  // miss "fmt ".
  put32(3);
  b.insert(b.end(), {1, 2, 3, 0});  // odd size, padded
  tag("fmt ");
  put32(16);
  put16(static_cast<uint32_t>(format));
  put16(static_cast<uint32_t>(channels));
  put32(rate);
  // Bytes per second, then bytes per frame: 16-bit stereo at 44100 gives 176400 and 4.
  put32(rate * static_cast<uint32_t>(channels * bits / 8));
  put16(static_cast<uint32_t>(channels * bits / 8));
  put16(static_cast<uint32_t>(bits));
  tag("data");
  put32(dataBytes);
  // Samples are written as 16 bits whatever `bits` says, so the 8-bit case differs from a good
  // file in its header, not in how its data is stored.
  for (int16_t s : samples) put16(static_cast<uint16_t>(s));
  return b;
}

// A file that cannot be opened comes back as an empty vector, not as an error, so a caller that
// depends on the content has to check for that itself.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The stream is a temporary and closes at the end of the statement,
// so the bytes are in the file before the next line reads it.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The game's built clips, as the game reads them.
const std::filesystem::path kBuiltSounds = std::filesystem::path(BRAKMOOR_ASSET_DIR) / "sounds";

TEST(AudioWav, DecodesMonoStereoAndOtherRates) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<float> expect;
  };
  // Samples are divided by 32768, so 16384 becomes 0.5. Stereo frames are averaged: (16384 + 0) /
  // 2 gives 0.25. At half the mixer's rate three samples become six: the in-between ones are
  // midpoints such as 0.25, and the last has no successor, so it holds its value.
  const std::vector<Case> cases{
      {"mono", Wav(1, 44100, 16, {16384, -16384, 32767}), {0.5f, -0.5f, 32767 / 32768.0f}},
      {"stereo averaged", Wav(2, 44100, 16, {16384, 0, -16384, -16384}), {0.25f, -0.5f}},
      {"half rate, linear", Wav(1, 22050, 16, {0, 16384, 0}), {0, 0.25f, 0.5f, 0.25f, 0, 0}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto got = AudioMixer::DecodeWav(c.bytes, error);
    ASSERT_TRUE(got) << c.what << ": " << error;
    ASSERT_EQ(got->size(), c.expect.size()) << c.what;
    for (size_t i = 0; i < got->size(); ++i) EXPECT_NEAR((*got)[i], c.expect[i], 1e-4) << c.what << " " << i;
  }
}

TEST(AudioWav, RefusesBadFilesWithTheReason) {
  std::vector<uint8_t> truncated = Wav(1, 44100, 16, {1, 2, 3, 4});
  // The data chunk still declares 8 bytes, but only 5 are left.
  truncated.resize(truncated.size() - 3);
  std::vector<uint8_t> noData = Wav(1, 44100, 16, {});
  // With no samples the file ends in the data chunk's 8-byte header. Cutting that off leaves a
  // valid format chunk with nothing after it.
  noData.resize(noData.size() - 8);
  struct Case {
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const std::vector<Case> cases{
      {{'h', 'e', 'l', 'l', 'o'}, "not a RIFF/WAVE file"},
      {Wav(1, 44100, 8, {0}), "8-bit"},
      {Wav(3, 44100, 16, {0, 0, 0}), "3 channels"},
      {Wav(1, 44100, 16, {0}, 3), "not PCM"},
      {Wav(1, 0, 16, {0}), "sample rate 0"},
      {truncated, "runs past the end"},
      {noData, "no data chunk"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(AudioMixer::DecodeWav(c.bytes, error));
    // Each reason is a fragment of the message, so the wording around it may change without
    // breaking the test.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(AudioWav, FolderLoadsGoodFilesAndNamesEachBadOneOnce) {
  namespace fs = std::filesystem;
  // The process id keeps test programs running at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("brakmoor_audio_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<uint8_t> coin = ReadBytes(kBuiltSounds / "coin.ogg");
  ASSERT_FALSE(coin.empty());
  WriteBytes(dir / "click.wav", Wav(1, 44100, 16, {100, 200}));
  WriteBytes(dir / "broken.wav", {'n', 'o', 'p', 'e'});
  WriteBytes(dir / "coin.ogg", coin);
  WriteBytes(dir / "late.ogg", std::vector<uint8_t>(coin.begin(), coin.begin() + coin.size() / 2));  // still arriving
  WriteBytes(dir / "notes.txt", {'x'});

  Log::SetEchoToStderr(false);
  Log::ClearCapture();
  Engine engine;
  AudioMixer& mixer = engine.audio();
  // The return value counts clips newly loaded by this call: click and coin. The two bad files get
  // one log line each, and notes.txt is neither loaded nor mentioned.
  EXPECT_EQ(mixer.LoadSoundFolder(dir), 2);
  EXPECT_TRUE(mixer.HasClip("click"));
  EXPECT_NEAR(mixer.ClipLength("click"), 2.0 / 44100, 1e-9);
  EXPECT_TRUE(mixer.HasClip("coin"));
  EXPECT_FALSE(mixer.IsStreamed("coin"));
  EXPECT_EQ(mixer.ClipCount(), 2u);
  ASSERT_EQ(Log::Captured().size(), 2u);
  EXPECT_TRUE(Log::Contains("broken.wav: not a RIFF/WAVE file, skipped"));
  EXPECT_TRUE(Log::Contains("late.ogg: cut short inside page"));

  EXPECT_EQ(mixer.LoadSoundFolder(dir), 0) << "loaded clips and unchanged bad files are passed over";
  EXPECT_EQ(Log::Captured().size(), 2u) << "a bad file is named once";
  // The file finishes arriving: the next call picks it up, and only it.
  WriteBytes(dir / "late.ogg", coin);
  EXPECT_EQ(mixer.LoadSoundFolder(dir), 1);
  EXPECT_NEAR(mixer.ClipLength("late"), mixer.ClipLength("coin"), 1e-9);
  EXPECT_EQ(Log::Captured().size(), 2u);

  // A folder that does not exist is reported in the log and does not stop the program.
  mixer.LoadSoundFolder(dir / "absent");
  EXPECT_TRUE(Log::Contains("no sound folder"));
  Log::SetEchoToStderr(true);
  fs::remove_all(dir);
}

TEST_F(Mixer, LongFilesPlayFromTheFileAsTheHeldSamplesWould) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("brakmoor_stream_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Stereo music just over the streaming length, with a pattern that tells every frame apart.
  const int frames = static_cast<int>(AudioMixer::kStreamFromSeconds * AudioMixer::kSampleRate) + 5000;
  // Left repeats every 3001 frames and right every 17, so a pair of values comes back only after
  // 3001 × 17 = 51017 frames. The average stays below 6400 / 32768, about 0.2, where the limiter
  // changes nothing, so samples can be compared for exact equality.
  std::vector<int16_t> pcm;
  for (int i = 0; i < frames; ++i) {
    pcm.push_back(static_cast<int16_t>((i % 3001) * 5 - 7000));
    pcm.push_back(static_cast<int16_t>((i % 17) * 300));
  }
  const std::vector<uint8_t> bytes = Wav(2, 44100, 16, pcm);
  std::ofstream(dir / "music.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::vector<uint8_t> shortBytes = Wav(1, 44100, 16, {100, 200});
  std::ofstream(dir / "click.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(shortBytes.data()), static_cast<std::streamsize>(shortBytes.size()));
  std::string error;
  // The same bytes decoded in one go are the reference for what streaming has to produce.
  const std::vector<float> whole = *AudioMixer::DecodeWav(bytes, error);

  ASSERT_EQ(mixer.LoadSoundFolder(dir), 2);
  EXPECT_TRUE(mixer.IsStreamed("music"));
  EXPECT_FALSE(mixer.IsStreamed("click")) << "short effects stay decoded";
  EXPECT_NEAR(mixer.ClipLength("music"), static_cast<double>(frames) / 44100, 1e-9);

  AudioSource* music = Source("music", true);
  music->Play();
  // Spans of a frame's length from the start, then across the loop's wrap to the start again.
  int at = 0;
  // Compares a span with the reference, then moves the voice past it. Because Left does not move
  // the voice, `at` has to be advanced together with the mixer, or later spans would be compared
  // at the wrong place.
  auto expectSpan = [&](int count) {
    std::vector<float> got = Left(count);
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(got[i], whole[static_cast<size_t>((at + i) % frames)]) << "frame " << at + i;
    AdvanceFrames(count);
    at = (at + count) % frames;
  };
  while (at < 40000) expectSpan(882);
  // Jumps to 440 frames before the end, so the next span of 882 covers the last 440 frames and
  // then the first 442 of the next round.
  AdvanceFrames(frames - 440 - at);
  at = frames - 440;
  expectSpan(882);
  expectSpan(882);
  EXPECT_TRUE(music->isPlaying());

  // The file cut short while playing: what is gone is silence, named once, and nothing breaks.
  fs::resize_file(dir / "music.wav", 44 + 12 + 2 * 2 * 20000);
  // The new size keeps the 44 header bytes, the 12 bytes of the extra LIST chunk and 20000 stereo
  // frames of 4 bytes. The check at frame 30000 therefore falls well inside the missing part.
  Log::SetEchoToStderr(false);
  Log::ClearCapture();
  music->Play();
  AdvanceFrames(30000);
  std::vector<float> gone = Left(882);
  for (float v : gone) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(Log::Captured().size(), 1u);
  EXPECT_TRUE(Log::Contains("music.wav: could not be read while playing"));
  Log::SetEchoToStderr(true);
  fs::remove_all(dir);
}


// ---------------------------------------------------------------- Ogg Vorbis files

#ifdef BRAKMOOR_SOUND_WAV_DIR
// Every built clip decodes to exactly the frames of the WAV it was encoded from, and to the same sound:
// the waveform within what the encoder's quality leaves (noisy clips sit lowest, near 15 dB; a shifted or
// mis-mixed decode lands near 0), and the loudness of every audible 20 ms within 1.5 dB.
TEST(AudioOgg, BuiltClipsDecodeToTheWavTheyCameFrom) {
  namespace fs = std::filesystem;
  int clips = 0;
  for (const auto& entry : fs::directory_iterator(kBuiltSounds)) {
    const fs::path& ogg = entry.path();
    ASSERT_EQ(ogg.extension(), ".ogg") << ogg << ": the game's sound folder holds Ogg clips only";
    std::string error;
    // The clip and its source WAV are paired by file name without the extension.
    const auto wav = AudioMixer::DecodeWav(ReadBytes(fs::path(BRAKMOOR_SOUND_WAV_DIR) / (ogg.stem().string() + ".wav")), error);
    ASSERT_TRUE(wav) << ogg << ": " << error;
    const auto got = AudioMixer::DecodeOgg(ReadBytes(ogg), error);
    ASSERT_TRUE(got) << ogg << ": " << error;
    ASSERT_EQ(got->size(), wav->size()) << ogg;
    double signal = 0, noise = 0, worstBlock = 0;
    // 882 frames are 20 ms at 44100 Hz. Energy is summed per block so that a short dropout is not
    // hidden by the rest of the clip.
    constexpr size_t kBlock = 882;
    for (size_t b = 0; b < got->size(); b += kBlock) {
      double was = 0, is = 0;
      for (size_t i = b; i < std::min(got->size(), b + kBlock); ++i) {
        const double w = (*wav)[i], g = (*got)[i];
        was += w * w;
        is += g * g;
        noise += (g - w) * (g - w);
      }
      signal += was;
      // The sum passes the threshold when the mean square of a full block is above 1e-4, which is
      // -40 dB. Quieter blocks are left out, since a tiny difference there would be a large ratio.
      // The floor of 1e-12 keeps the logarithm finite if the decoded block is silent.
      if (was > kBlock * 1e-4)  // louder than -40 dBFS
        worstBlock = std::max(worstBlock, std::abs(10 * std::log10(std::max(is, 1e-12) / was)));
    }
    // 12 dB means the error holds less than about a sixteenth of the signal's energy. The floor
    // avoids dividing by zero when both are identical.
    EXPECT_GT(10 * std::log10(signal / std::max(noise, 1e-12)), 12) << ogg << " decodes too far from its WAV";
    EXPECT_LT(worstBlock, 1.5) << ogg << ": a stretch's loudness changed by " << worstBlock << " dB";
    ++clips;
  }
  size_t recipes = 0;  // every sound recipe is built into one clip
  for (const char* folder : {"assets/sounds", "assets/music"})
    for (const auto& e : fs::directory_iterator(fs::path(BRAKMOOR_SOURCE_DIR) / folder)) recipes += e.path().extension() == ".json";
  EXPECT_EQ(static_cast<size_t>(clips), recipes);
}
#endif

// A stereo file at half the mixer's rate (0.1 s of a 300 Hz tone on the left, silence on the right):
// the channels are averaged and the rate doubled, as for WAV files.
TEST(AudioOgg, DecodesStereoAtOtherRatesToMonoAtTheMixersRate) {
  std::string error;
  const auto got = AudioMixer::DecodeOgg(
      ReadBytes(std::filesystem::path(BRAKMOOR_SOURCE_DIR) / "tests/engine/fixtures/stereo_22050_left_tone.ogg"), error);
  ASSERT_TRUE(got) << error;
  // 0.1 s is 2205 frames in the file and 4410 at the mixer's rate.
  ASSERT_EQ(got->size(), 4410u);
  double signal = 0, noise = 0;
  for (size_t i = 100; i + 100 < got->size(); ++i) {
    // The tone's peak of 16000 / 32768 is halved by averaging with the silent right side, giving
    // about 0.244. The loop leaves out 100 frames at both ends.
    const double expect = 0.5 * 16000 / 32768 * std::sin(2 * M_PI * 300 * static_cast<double>(i) / 44100);
    signal += expect * expect;
    noise += ((*got)[i] - expect) * ((*got)[i] - expect);
  }
  // Tight enough to catch a shift in time: two frames off is about 0.085 radians of a 300 Hz tone,
  // which alone would bring the ratio down to about 21 dB.
  EXPECT_GT(10 * std::log10(signal / noise), 25);
}

TEST(AudioOgg, RefusesBadFilesWithTheReason) {
  const std::vector<uint8_t> good = ReadBytes(kBuiltSounds / "coin.ogg");
  ASSERT_GT(good.size(), 1000u);
  std::string error;
  // The untouched file has to decode first; otherwise the refusals below could come from the file
  // and not from the edits.
  ASSERT_TRUE(AudioMixer::DecodeOgg(good, error)) << error;
  // Where the last page starts: cutting there leaves whole pages and no end-of-stream page.
  size_t lastPage = 0;
  // "OggS" opens a page. The search starts at 1 to pass over the first page, so a result above 0
  // proves there is a later page to cut off.
  for (size_t i = 1; i + 4 <= good.size(); ++i)
    if (std::equal(good.begin() + static_cast<std::ptrdiff_t>(i), good.begin() + static_cast<std::ptrdiff_t>(i) + 4, "OggS"))
      lastPage = i;
  ASSERT_GT(lastPage, 0u);
  // Works on a fresh copy, so one case's damage does not leak into the next.
  auto edited = [&](auto edit) {
    std::vector<uint8_t> b = good;
    edit(b);
    return b;
  };
  // The comment header's vendor length set past its packet, the page's checksum made right again: the
  // decoder would write outside its memory if it were handed this.
  const std::vector<uint8_t> hugeVendor = edited([](auto& b) {
    // The first page is a 27-byte header, a one-entry segment table and the 30-byte identification
    // packet, so the second starts at 58. Byte 26 of a page header gives its table length. In the
    // packet, 7 bytes of type and "vorbis" come before the vendor length.
    const size_t page2 = 27 + 1 + 30, body = page2 + 27 + b[page2 + 26];
    for (int i = 0; i < 4; ++i) b[body + 7 + static_cast<size_t>(i)] = 0xff;
    size_t size = body - page2;
    for (size_t i = 0; i < b[page2 + 26]; ++i) size += b[page2 + 27 + i];
    // An Ogg checksum is computed with its own four bytes set to zero. Without a matching one, the
    // file would be refused for its checksum and the comment header check would go untested.
    for (int i = 0; i < 4; ++i) b[page2 + 22 + static_cast<size_t>(i)] = 0;
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
      crc ^= uint32_t(b[page2 + i]) << 24;
      for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) b[page2 + 22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
  });
  struct Case {
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // Setting byte 4, the first page's version, also breaks that page's checksum. The message
  // expected for it shows that the version is judged first.
  const std::vector<Case> cases{
      {{}, "not an Ogg file"},
      {Wav(1, 44100, 16, {1, 2}), "not an Ogg file"},
      {edited([](auto& b) { b.resize(b.size() / 2); }), "cut short inside page"},
      {edited([&](auto& b) { b.resize(lastPage); }), "cut short: no end-of-stream page"},
      {edited([](auto& b) { b[b.size() / 2] ^= 0x40; }), "fails its checksum"},
      {edited([&](auto& b) { b.insert(b.end(), good.begin(), good.begin() + 100); }), "data after its end-of-stream page"},
      {edited([](auto& b) { b[4] = 1; }), "page 1 has Ogg version 1"},
      {hugeVendor, "its comment header is damaged"},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(AudioMixer::DecodeOgg(c.bytes, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Music streams from its file a piece at a time; what the mixer plays equals the track decoded whole,
// at the start, over the pieces' seams, after a jump ahead, and across the loop's wrap.
TEST_F(Mixer, StreamedOggMusicPlaysAsTheWholeTrackDecoded) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("brakmoor_ogg_stream_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Works on copies because the music file is cut short further down, which must not happen to the
  // built clip.
  fs::copy_file(kBuiltSounds / "music_menu_1.ogg", dir / "music.ogg", fs::copy_options::overwrite_existing);
  fs::copy_file(kBuiltSounds / "button.ogg", dir / "button.ogg", fs::copy_options::overwrite_existing);
  std::string error;
  const auto decoded = AudioMixer::DecodeOgg(ReadBytes(dir / "music.ogg"), error);
  ASSERT_TRUE(decoded) << error;
  const std::vector<float>& whole = *decoded;
  const int frames = static_cast<int>(whole.size());

  ASSERT_EQ(mixer.LoadSoundFolder(dir), 2);
  EXPECT_TRUE(mixer.IsStreamed("music"));
  EXPECT_FALSE(mixer.IsStreamed("button")) << "short effects stay decoded";
  EXPECT_NEAR(mixer.ClipLength("music"), static_cast<double>(frames) / AudioMixer::kSampleRate, 1e-9);
  // Makes sure the track is long enough for the jumps below: they reach about 241500 frames, and
  // 40 s is 1764000.
  EXPECT_GT(frames, 40 * AudioMixer::kSampleRate);

  AudioSource* music = Source("music", true);
  music->Play();
  int at = 0;
  auto expectSpan = [&](int count) {
    std::vector<float> got = Left(count);  // the track peaks under the limiter's knee: heard as it is
    for (int i = 0; i < count; ++i)
      ASSERT_NEAR(got[i], whole[static_cast<size_t>((at + i) % frames)], 1e-6) << "frame " << at + i;
    AdvanceFrames(count);
    at = (at + count) % frames;
  };
  while (at < 40000) expectSpan(882);  // past two pieces' seams
  AdvanceFrames(200000);               // a stall: the voice moves on unmixed
  at += 200000;
  expectSpan(882);
  AdvanceFrames(frames - 440 - at);
  at = frames - 440;
  expectSpan(882);  // over the wrap
  expectSpan(882);
  EXPECT_TRUE(music->isPlaying());

  // The file cut short while playing: what is gone is silence, named once, and nothing breaks.
  fs::resize_file(dir / "music.ogg", 60000);
  Log::SetEchoToStderr(false);
  Log::ClearCapture();
  music->Play();
  AdvanceFrames(frames / 2);
  for (float v : Left(882)) ASSERT_EQ(v, 0.0f);
  AdvanceFrames(frames / 2 + 100);  // round the loop again
  // The result is not needed. Rendering makes the mixer go back to the damaged file after the loop
  // has wrapped, to prove that the warning is not repeated.
  Left(882);
  EXPECT_EQ(Log::Captured().size(), 1u);
  EXPECT_TRUE(Log::Contains("music.ogg: could not be read while playing"));
  Log::SetEchoToStderr(true);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bm
