// Desktop audio output: opening the SDL device, attaching to the mixer and the queue-depth policy.
#include "platform/sdl/sdl_audio.h"

#include <algorithm>
#include <string>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/asset_dir.h"

namespace bm {

namespace {
// One stereo frame is two floats; SDL counts the queue in bytes, the mixer in frames.
constexpr int kBytesPerFrame = 2 * static_cast<int>(sizeof(float));
}  // namespace

SdlAudio::~SdlAudio() { Close(); }

bool SdlAudio::Open() {
  if (device_) return true;
  // Audio is started only if it isn't running yet, and startedSubsystem_ remembers that, so Close
  // leaves alone a subsystem begun elsewhere.
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Warning(std::string("Audio: SDL audio could not start (") + SDL_GetError() + "), the game stays silent");
      return false;
    }
    startedSubsystem_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = AudioMixer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = nullptr;  // pushed with SDL_QueueAudio
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware wants, the queue stays float stereo.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    Log::Warning(std::string("Audio: no audio device (") + SDL_GetError() + "), the game stays silent");
    if (startedSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    startedSubsystem_ = false;
    return false;
  }
  // SDL opens devices paused; without this the queue would fill and never play.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Close() {
  // The mixer's output callback holds this object, so it is removed before the device goes.
  Detach();
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (startedSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  startedSubsystem_ = false;
}

void SdlAudio::AttachTo(Engine& engine) { AttachTo(engine, AssetDir() / "sounds"); }

void SdlAudio::AttachTo(Engine& engine, const std::filesystem::path& soundsDir) {
  // Open must have succeeded first: with no device, neither the sounds nor the output are set up.
  if (!device_) return;
  Detach();
  engine_ = &engine;
  engine.audio().LoadSoundFolder(soundsDir);
  engine.audio().SetOutput([this](const float* stereo, int frames) { Push(stereo, frames); });
}

void SdlAudio::Detach() {
  if (engine_) engine_->audio().SetOutput(nullptr);
  engine_ = nullptr;
}

// Splits a block into silence to add first and frames to keep. With limits of 1000 and 4000, say,
// an empty queue and 300 frames give 700 of silence and keep all 300; with 3900 queued, only 100
// are kept.
SdlAudio::QueuePlan SdlAudio::PlanQueue(int queued, int frames) {
  QueuePlan plan;
  queued = std::max(0, queued);
  frames = std::max(0, frames);
  if (queued + frames < kMinQueuedFrames) plan.silence = kMinQueuedFrames - queued - frames;
  // The added silence counts towards the maximum, and a queue already past it keeps nothing.
  plan.keep = std::clamp(kMaxQueuedFrames - queued - plan.silence, 0, frames);
  return plan;
}

void SdlAudio::Push(const float* stereo, int frames) {
  if (!device_) return;
  const int queued = static_cast<int>(SDL_GetQueuedAudioSize(device_) / kBytesPerFrame);
  const QueuePlan plan = PlanQueue(queued, frames);
  // Silence goes in ahead of the block, giving a nearly drained queue some reserve.
  if (plan.silence > 0) {
    silence_.assign(2 * static_cast<size_t>(plan.silence), 0.0f);
    SDL_QueueAudio(device_, silence_.data(), static_cast<Uint32>(plan.silence * kBytesPerFrame));
  }
  // Only the block's first frames are queued; dropping the rest bounds the delay.
  if (plan.keep > 0) SDL_QueueAudio(device_, stereo, static_cast<Uint32>(plan.keep * kBytesPerFrame));
}

}  // namespace bm
