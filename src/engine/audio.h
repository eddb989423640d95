// Audio: AudioSource components that play named clips, and the AudioMixer that holds the clip bank and the voices.
//
// Clips come from Ogg Vorbis (the built game's sound) or 16-bit PCM WAV files. Short clips (effects)
// are held decoded; long ones (music) stay in their file and are decoded a piece at a time while they
// play, so a few minutes of music cost a small buffer instead of tens of MB.
//
// The mixer runs on the main thread. The engine advances it once per frame by the real frame time; every
// playing source moves on by that span. Only when an output (a device backend) is attached are samples
// mixed, for the same span, just before the positions move; headless runs only count frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/component.h"
#include "engine/presentation.h"

namespace bm {

class AudioMixer;
struct ClipReader;

// One clip of the bank: mono samples at the mixer's rate, held whole or read as it plays from a file
// at the mixer's rate: a WAV file's 16-bit PCM data or an Ogg Vorbis stream.
struct ClipData {
  enum class Format { Wav, Ogg };
  std::vector<float> samples;  // held whole when `file` is empty
  std::filesystem::path file;
  Format format = Format::Wav;
  uint64_t dataOffset = 0;  // WAV: bytes into the file where the sample data starts
  uint64_t frames = 0;      // the streamed clip's length
  int channels = 1;         // channels are averaged to mono, as when decoded whole
  bool streamed() const { return !file.empty(); }
  uint64_t length() const { return streamed() ? frames : samples.size(); }
};

// Plays one clip at a time from the mixer's bank. A disabled source (or one on a hidden object) is
// silent, stops what it was playing, and ignores Play.
class AudioSource : public Component {
 public:
  AudioClip clip;
  float volume = 1;  // 0..1, read while mixing
  bool loop = false;

  AudioSource();
  ~AudioSource() override;

  // Starts the clip from its beginning (also when already playing). A clip the bank does not hold
  // plays silence of length 0: the source is not playing afterwards.
  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip being played; 0 when stopped.
  double time() const;

  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }

 private:
  friend class AudioMixer;
  // `n` (at most the clip's length - pos) samples from frame `pos` of the clip being played.
  const float* SamplesAt(uint64_t pos, uint64_t n) const;

  AudioMixer* mixer_ = nullptr;  // set while this source is one of the mixer's voices
  std::shared_ptr<const ClipData> samples_;
  mutable std::unique_ptr<ClipReader> reader_;  // a streamed clip's open file and its buffered piece
  std::string playingName_;  // the clip name Play started; a changed clip field ends the voice
  uint64_t position_ = 0;    // frames into samples_
};

class AudioMixer {
 public:
  static constexpr int kSampleRate = 44100;
  // Receives the mixed stereo frames (interleaved left, right) of each advanced span.
  using Output = std::function<void(const float* stereo, int frames)>;

  AudioMixer() = default;
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // --- Clip bank: mono float samples at kSampleRate ---
  void LoadClip(std::string name, std::vector<float> samples);
  bool HasClip(std::string_view name) const;
  // Length in seconds; 0 for an unknown clip.
  double ClipLength(std::string_view name) const;
  size_t ClipCount() const { return clips_.size(); }
  std::shared_ptr<const ClipData> FindClip(std::string_view name) const;
  // True for a clip read from its file while it plays rather than held decoded.
  bool IsStreamed(std::string_view name) const;

  // Files at the mixer's rate longer than this are streamed from their file.
  static constexpr double kStreamFromSeconds = 8;
  // Loads every *.ogg and *.wav file of a folder as a clip named by its file stem, skipping names the
  // bank already holds, so calling it again as more files arrive costs a folder listing. A bad file is
  // skipped with one log line naming the file and the reason; it is tried again only once its size
  // changes. Returns the clips this call loaded.
  int LoadSoundFolder(const std::filesystem::path& dir);
  // Decodes a 16-bit PCM mono or stereo WAV image to mono samples at kSampleRate (stereo averaged,
  // other rates resampled linearly). On failure: nullopt and the reason in error.
  static std::optional<std::vector<float>> DecodeWav(std::span<const uint8_t> bytes, std::string& error);
  // Decodes a whole Ogg Vorbis image to mono samples at kSampleRate (channels averaged, other rates
  // resampled linearly). Damaged, cut-short or hostile bytes give nullopt and the reason in error.
  static std::optional<std::vector<float>> DecodeOgg(std::span<const uint8_t> bytes, std::string& error);
  // An Ogg page's checksum (CRC-32, polynomial 0x04c11db7) over its n bytes, its own field counted as zero.
  static uint32_t OggPageCrc(const uint8_t* page, size_t n);

  // --- Voices ---
  // Moves every playing source on by realSeconds; first mixes that span into the output if one is attached.
  void Advance(double realSeconds);
  // Mixes `frames` stereo frames from the voices' current positions into `stereo` (overwritten), without
  // moving them on. Loops wrap; a clip's end is followed by silence.
  void Render(float* stereo, int frames) const;
  // The output curve: identity below the knee, a smooth limit at 1 above it.
  static float SoftLimit(float x);
  void SetOutput(Output output) { output_ = std::move(output); }
  bool hasOutput() const { return static_cast<bool>(output_); }
  size_t VoiceCount() const { return voices_.size(); }

 private:
  friend class AudioSource;
  void AddVoice(AudioSource& source);
  void RemoveVoice(AudioSource& source);
  void ReportMissing(std::string_view name);

  std::unordered_map<std::string, std::shared_ptr<const ClipData>> clips_;
  std::vector<AudioSource*> voices_;
  std::set<std::string, std::less<>> reported_;  // missing clips and absent folders already logged
  std::unordered_map<std::string, uintmax_t> refused_;  // bad files by path, with the size they had
  double frameClock_ = 0;                        // frames of real time so far, with the fraction
  int64_t framesDone_ = 0;
  std::vector<float> mixBuffer_;
  Output output_;
};

}  // namespace bm
