// Audio: source playback state, the clip bank, WAV decoding and the mixer's advance and render.
#include "engine/audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace bm {

// ---------------------------------------------------------------- streamed clips

// A streamed clip's open file and the piece of it last read, decoded.
struct ClipReader {
  static constexpr uint64_t kPieceFrames = 16384;  // about 0.4 s: a few reads a second
  std::ifstream in;
  bool opened = false, warned = false;
  uint64_t start = 0;  // first frame held in `piece`
  std::vector<float> piece;
};

namespace {
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
bool Tag(const uint8_t* p, const char* tag) { return std::equal(p, p + 4, tag); }
// One mono sample from a frame of 16-bit PCM: the channels averaged.
inline float MonoSample(const uint8_t* frame, int channels) {
  float sum = 0;
  for (int c = 0; c < channels; ++c) sum += static_cast<float>(static_cast<int16_t>(Le16(frame + c * 2))) / 32768.0f;
  return sum / static_cast<float>(channels);
}
}  // namespace

const float* AudioSource::SamplesAt(uint64_t pos, uint64_t n) const {
  const ClipData& clip = *samples_;
  if (!clip.streamed()) return clip.samples.data() + pos;
  if (!reader_) reader_ = std::make_unique<ClipReader>();
  ClipReader& r = *reader_;
  if (pos >= r.start && pos + n <= r.start + r.piece.size()) return r.piece.data() + (pos - r.start);
  // Read the piece that starts here; what cannot be read (a file changed or gone) is silence.
  const uint64_t count = std::min(clip.frames - pos, std::max(n, ClipReader::kPieceFrames));
  const size_t frameBytes = 2 * static_cast<size_t>(clip.channels);
  r.start = pos;
  r.piece.assign(count, 0.0f);
  if (!r.opened) {
    r.opened = true;
    r.in.open(clip.file, std::ios::binary);
  }
  std::vector<uint8_t> bytes(count * frameBytes);
  size_t got = 0;
  if (r.in) {
    r.in.clear();
    r.in.seekg(static_cast<std::streamoff>(clip.dataOffset + pos * frameBytes));
    r.in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    got = static_cast<size_t>(std::max<std::streamsize>(0, r.in.gcount())) / frameBytes;
  }
  for (size_t i = 0; i < got; ++i) r.piece[i] = MonoSample(bytes.data() + i * frameBytes, clip.channels);
  if (got < count && !r.warned) {
    r.warned = true;
    Log::Warning(clip.file.string() + ": could not be read while playing, the rest is silent");
  }
  return r.piece.data();
}

// ---------------------------------------------------------------- source

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
  if (mixer_) mixer_->RemoveVoice(*this);
}

void AudioSource::Play() {
  Stop();
  if (!enabled() || !object().activeInHierarchy()) return;
  if (clip.empty()) return;
  AudioMixer& mixer = engine().audio();
  samples_ = mixer.FindClip(clip.name);
  if (!samples_ || samples_->length() == 0) {
    mixer.ReportMissing(clip.name);
    samples_.reset();
    return;
  }
  playingName_ = clip.name;
  position_ = 0;
  mixer.AddVoice(*this);
}

void AudioSource::Stop() {
  if (mixer_) mixer_->RemoveVoice(*this);
  samples_.reset();
  reader_.reset();
  playingName_.clear();
  position_ = 0;
}

bool AudioSource::isPlaying() const { return mixer_ && enabled() && object().activeInHierarchy(); }

double AudioSource::time() const {
  return mixer_ ? static_cast<double>(position_) / AudioMixer::kSampleRate : 0.0;
}

// ---------------------------------------------------------------- clip bank

AudioMixer::~AudioMixer() {
  for (AudioSource* s : voices_) s->mixer_ = nullptr;
}

void AudioMixer::LoadClip(std::string name, std::vector<float> samples) {
  auto clip = std::make_shared<ClipData>();
  clip->samples = std::move(samples);
  clips_[std::move(name)] = std::move(clip);
}

std::shared_ptr<const ClipData> AudioMixer::FindClip(std::string_view name) const {
  auto it = clips_.find(std::string(name));
  return it == clips_.end() ? nullptr : it->second;
}

bool AudioMixer::IsStreamed(std::string_view name) const {
  auto c = FindClip(name);
  return c && c->streamed();
}

bool AudioMixer::HasClip(std::string_view name) const { return FindClip(name) != nullptr; }

double AudioMixer::ClipLength(std::string_view name) const {
  auto c = FindClip(name);
  return c ? static_cast<double>(c->length()) / kSampleRate : 0.0;
}

void AudioMixer::ReportMissing(std::string_view name) {
  // Headless runs load no bank at all: only a loaded bank that lacks a clip is worth a line.
  if (clips_.empty()) return;
  std::string key = "clip:" + std::string(name);
  if (reported_.insert(key).second) Log::Warning("No sound clip named '" + std::string(name) + "': it plays silence");
}

// ---------------------------------------------------------------- WAV files


namespace {

// Where a 16-bit PCM mono or stereo WAV image keeps its samples, and at what rate.
struct WavFormat {
  int channels = 0;
  uint32_t rate = 0;
  size_t dataAt = 0, dataSize = 0;  // the data chunk's body, in bytes from the start
};

std::optional<WavFormat> ParseWav(std::span<const uint8_t> bytes, std::string& error) {
  if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE")) {
    error = "not a RIFF/WAVE file";
    return std::nullopt;
  }
  WavFormat out;
  int bits = 0;
  bool haveFormat = false, haveData = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint8_t* head = bytes.data() + at;
    const uint64_t size = Le32(head + 4);
    const size_t body = at + 8;
    if (body + size > bytes.size()) {
      error = "chunk '" + std::string(reinterpret_cast<const char*>(head), 4) + "' runs past the end of the file";
      return std::nullopt;
    }
    if (Tag(head, "fmt ")) {
      if (size < 16) {
        error = "format chunk too short";
        return std::nullopt;
      }
      const uint8_t* f = bytes.data() + body;
      if (Le16(f) != 1) {
        error = "format " + std::to_string(Le16(f)) + " is not PCM";
        return std::nullopt;
      }
      out.channels = Le16(f + 2);
      out.rate = Le32(f + 4);
      bits = Le16(f + 14);
      haveFormat = true;
    } else if (Tag(head, "data")) {
      out.dataAt = body;
      out.dataSize = static_cast<size_t>(size);
      haveData = true;
    }
    at = body + static_cast<size_t>(size) + (size & 1);  // chunks are padded to an even size
  }
  if (!haveFormat) {
    error = "no format chunk";
    return std::nullopt;
  }
  if (bits != 16) {
    error = std::to_string(bits) + "-bit samples (needs 16-bit)";
    return std::nullopt;
  }
  if (out.channels != 1 && out.channels != 2) {
    error = std::to_string(out.channels) + " channels (needs mono or stereo)";
    return std::nullopt;
  }
  if (out.rate == 0) {
    error = "sample rate 0";
    return std::nullopt;
  }
  if (!haveData) {
    error = "no data chunk";
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::vector<float>> AudioMixer::DecodeWav(std::span<const uint8_t> bytes, std::string& error) {
  const std::optional<WavFormat> format = ParseWav(bytes, error);
  if (!format) return std::nullopt;
  const int channels = format->channels;
  const uint32_t rate = format->rate;
  const std::span<const uint8_t> data = bytes.subspan(format->dataAt, format->dataSize);
  const size_t frames = data.size() / (2 * static_cast<size_t>(channels));
  std::vector<float> mono(frames);
  for (size_t i = 0; i < frames; ++i) mono[i] = MonoSample(data.data() + i * channels * 2, channels);
  if (rate == static_cast<uint32_t>(kSampleRate) || frames == 0) return mono;

  // Linear resampling to the mixer's rate.
  const double step = static_cast<double>(rate) / kSampleRate;
  const size_t outFrames = std::max<size_t>(1, static_cast<size_t>(std::llround(frames / step)));
  std::vector<float> out(outFrames);
  for (size_t i = 0; i < outFrames; ++i) {
    const double src = static_cast<double>(i) * step;
    const size_t i0 = std::min(static_cast<size_t>(src), frames - 1);
    const size_t i1 = std::min(i0 + 1, frames - 1);
    const float t = static_cast<float>(src - static_cast<double>(i0));
    out[i] = mono[i0] + (mono[i1] - mono[i0]) * t;
  }
  return out;
}

int AudioMixer::LoadWavFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    if (reported_.insert("dir:" + dir.string()).second)
      Log::Warning(dir.string() + ": no sound folder there, the game stays silent");
    return 0;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".wav") files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  int loaded = 0;
  for (const auto& path : files) {
    std::string error;
    std::shared_ptr<ClipData> clip;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot be opened";
    } else {
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (std::optional<WavFormat> format = ParseWav(bytes, error)) {
        const uint64_t frames = format->dataSize / (2 * static_cast<size_t>(format->channels));
        clip = std::make_shared<ClipData>();
        if (format->rate == static_cast<uint32_t>(kSampleRate) &&
            static_cast<double>(frames) > kStreamFromSeconds * kSampleRate) {
          clip->file = path;
          clip->dataOffset = format->dataAt;
          clip->frames = frames;
          clip->channels = format->channels;
        } else if (auto samples = DecodeWav(bytes, error)) {
          clip->samples = std::move(*samples);
        } else {
          clip.reset();
        }
      }
    }
    if (!clip) {
      if (reported_.insert("file:" + path.string()).second) Log::Warning(path.string() + ": " + error + ", skipped");
      continue;
    }
    clips_[path.stem().string()] = std::move(clip);
    ++loaded;
  }
  return loaded;
}

// ---------------------------------------------------------------- voices

void AudioMixer::AddVoice(AudioSource& source) {
  if (source.mixer_ == this) return;
  source.mixer_ = this;
  voices_.push_back(&source);
}

void AudioMixer::RemoveVoice(AudioSource& source) {
  if (source.mixer_ != this) return;
  source.mixer_ = nullptr;
  voices_.erase(std::remove(voices_.begin(), voices_.end(), &source), voices_.end());
}

namespace {
// A voice is heard while its source is enabled, shown, and still holds the clip it started.
bool Audible(const AudioSource& s, const std::string& playingName) {
  return s.enabled() && s.object().activeInHierarchy() && s.clip.name == playingName;
}
}  // namespace

void AudioMixer::Render(float* stereo, int frames) const {
  if (frames <= 0) return;
  std::fill(stereo, stereo + 2 * static_cast<size_t>(frames), 0.0f);
  for (const AudioSource* s : voices_) {
    if (!Audible(*s, s->playingName_) || !s->samples_) continue;
    const uint64_t length = s->samples_->length();
    const float volume = std::clamp(s->volume, 0.0f, 1.0f);
    if (volume <= 0 || length == 0) continue;
    uint64_t pos = s->position_;
    // In runs up to the clip's end, where a loop wraps to its start.
    for (int i = 0; i < frames;) {
      if (pos >= length) {
        if (!s->loop) break;
        pos %= length;
      }
      const int n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(frames - i), length - pos));
      const float* clip = s->SamplesAt(pos, static_cast<uint64_t>(n));
      for (int k = 0; k < n; ++k, ++i) {
        const float v = clip[k] * volume;
        stereo[2 * i] += v;
        stereo[2 * i + 1] += v;
      }
      pos += static_cast<uint64_t>(n);
    }
  }
  for (int i = 0; i < 2 * frames; ++i) stereo[i] = SoftLimit(stereo[i]);
}

// Untouched up to 0.6; above it a tanh knee bends many loud voices towards 1 instead of clipping them.
float AudioMixer::SoftLimit(float x) {
  constexpr float kKnee = 0.6f, kRoom = 1 - kKnee;
  const float a = std::fabs(x);
  if (a <= kKnee) return x;
  return std::copysign(kKnee + kRoom * std::tanh((a - kKnee) / kRoom), x);
}

void AudioMixer::Advance(double realSeconds) {
  if (!(realSeconds > 0)) realSeconds = 0;  // also refuses NaN
  // Frame times arrive as floats: snapping each span to 1/100 frame keeps 0.02 s at exactly 882 frames.
  frameClock_ += std::round(realSeconds * kSampleRate * 100) / 100;
  const int64_t target = static_cast<int64_t>(std::floor(frameClock_ + 1e-6));
  const int frames = static_cast<int>(std::max<int64_t>(0, target - framesDone_));
  framesDone_ = std::max(framesDone_, target);

  if (output_ && frames > 0) {
    // After a long stall an output drops all but its last few tens of milliseconds anyway.
    const int mixFrames = std::min(frames, kSampleRate / 4);
    mixBuffer_.resize(2 * static_cast<size_t>(mixFrames));
    Render(mixBuffer_.data(), mixFrames);
    output_(mixBuffer_.data(), mixFrames);
  }

  std::vector<AudioSource*> ended;
  for (AudioSource* s : voices_) {
    if (!Audible(*s, s->playingName_)) {
      ended.push_back(s);
      continue;
    }
    const uint64_t length = s->samples_ ? s->samples_->length() : 0;
    s->position_ += static_cast<uint64_t>(frames);
    if (s->position_ >= length) {
      if (s->loop && length > 0)
        s->position_ %= length;
      else
        ended.push_back(s);
    }
  }
  for (AudioSource* s : ended) s->Stop();
}

}  // namespace bm
