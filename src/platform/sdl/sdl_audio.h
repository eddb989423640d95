// Desktop audio output: the default SDL audio device, fed each frame with the engine mixer's rendered span.
#pragma once

#include <filesystem>
#include <vector>

#include <SDL.h>

namespace bm {

class Engine;

// Pushes audio with SDL_QueueAudio (no callback thread of ours). The queue is kept between about 40 ms
// (silence is added when it runs low, at start or after a stall) and 80 ms (the excess of a long frame is
// dropped), so latency never builds up. Destroy it (or Close) before the engine it is attached to.
class SdlAudio {
 public:
  static constexpr int kMinQueuedFrames = 44100 * 40 / 1000;
  static constexpr int kMaxQueuedFrames = 44100 * 80 / 1000;

  SdlAudio() = default;
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Starts SDL's audio part when needed and opens the default device at 44100 Hz, stereo float.
  // On failure logs one line and returns false: the game then stays silent.
  bool Open();
  // Detaches from the engine, closes the device (waiting for SDL's device thread) and quits the
  // audio part if Open started it.
  void Close();
  bool isOpen() const { return device_ != 0; }
  SDL_AudioDeviceID device() const { return device_; }

  // Loads the clips of soundsDir (default AssetDir()/"sounds") into the engine's mixer and makes the
  // mixer hand each frame's span to the device. Does nothing when the device is not open.
  void AttachTo(Engine& engine);
  void AttachTo(Engine& engine, const std::filesystem::path& soundsDir);
  void Detach();

  // How a span of `frames` is queued when `queued` frames wait already: silence first, then the
  // span's first `keep` frames.
  struct QueuePlan {
    int silence = 0;
    int keep = 0;
  };
  static QueuePlan PlanQueue(int queued, int frames);

 private:
  void Push(const float* stereo, int frames);

  SDL_AudioDeviceID device_ = 0;
  bool startedSubsystem_ = false;
  Engine* engine_ = nullptr;
  std::vector<float> silence_;
};

}  // namespace bm
