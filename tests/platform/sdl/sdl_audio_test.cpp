// Tests for the desktop audio output: the queue-depth policy and real samples written by SDL's disk driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "engine/audio.h"
#include "engine/engine.h"
#include "platform/sdl/sdl_audio.h"

namespace bm {
namespace {

TEST(SdlAudioQueue, KeepsBetweenFortyAndEightyMilliseconds) {
  constexpr int kMin = SdlAudio::kMinQueuedFrames, kMax = SdlAudio::kMaxQueuedFrames;
  struct Case {
    const char* what;
    int queued, frames, silence, keep;
  };
  const Case cases[] = {
      {"empty at start: padded to the floor", 0, 882, kMin - 882, 882},
      {"in the band: queued as it is", 2000, 882, 0, 882},
      {"a long frame: the excess is dropped", 2000, 44100, 0, kMax - 2000},
      {"already full: dropped", kMax + 10, 882, 0, 0},
  };
  for (const Case& c : cases) {
    SdlAudio::QueuePlan p = SdlAudio::PlanQueue(c.queued, c.frames);
    EXPECT_EQ(p.silence, c.silence) << c.what;
    EXPECT_EQ(p.keep, c.keep) << c.what;
    EXPECT_LE(c.queued + p.silence + p.keep, std::max(c.queued, kMax)) << c.what;
  }
}

// SDL's disk driver writes the device's output to a file on its own thread; with no delay it writes as
// fast as it can, and closing the device joins the thread, so the file is complete when read.
TEST(SdlAudioDevice, APlayingToneReachesTheDevice) {
  namespace fs = std::filesystem;
  const fs::path out = fs::temp_directory_path() / ("brakmoor_disk_audio_" + std::to_string(::getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  const char* driver = started ? SDL_GetCurrentAudioDriver() : nullptr;
  if (!started || !driver || std::string(driver) != "disk") {
    if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    for (const char* v : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"}) unsetenv(v);
    GTEST_SKIP() << "SDL's disk audio driver is not available: " << SDL_GetError();
  }

  {
    Engine engine;
    SdlAudio audio;
    ASSERT_TRUE(audio.Open());
    audio.AttachTo(engine, out.parent_path() / "no_such_sounds");
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(static_cast<float>(i) * 0.0627f);
    engine.audio().LoadClip("tone", tone);
    auto* source = engine.CreateObject("Tone")->AddComponent<AudioSource>();
    source->clip = AudioClip{"tone"};
    source->loop = true;
    source->Play();
    for (int i = 0; i < 10; ++i) {
      engine.Frame(0.02f);
      // Frames here take microseconds: let the driver's thread take the queue before the next one,
      // or the queue cap drops it (that is the cap's job in a stalled game).
      for (long spin = 0; SDL_GetQueuedAudioSize(audio.device()) > 0 && spin < 100'000'000; ++spin)
        std::this_thread::yield();
    }
    audio.Close();  // joins the driver's thread
    EXPECT_FALSE(engine.audio().hasOutput());
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");

  std::ifstream in(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(out);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  float peak = 0;
  size_t loud = 0;
  for (float s : samples) {
    peak = std::max(peak, std::abs(s));
    loud += std::abs(s) > 0.05f ? 1 : 0;
  }
  EXPECT_NEAR(peak, 0.5f, 0.01f) << samples.size() << " samples written";
  EXPECT_GT(loud, 2u * 882) << "at least a frame's worth of the tone";
}

}  // namespace
}  // namespace bm
