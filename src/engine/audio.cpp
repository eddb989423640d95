// Audio: source playback state, the clip bank, WAV and Ogg Vorbis decoding and the mixer's advance and render.
#include "engine/audio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

// The decoder itself is compiled once elsewhere: Debian's libstb on the desktop, stb_impl.c in the page.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace bm {

// ---------------------------------------------------------------- streamed clips

namespace {
// A Vorbis decoder with the memory it works in: a block of ours, so that what it takes is bounded and
// all of it goes when the decoder does (its own allocations can leak on a damaged setup header).
class VorbisDecoder {
 public:
  VorbisDecoder() = default;
  VorbisDecoder(const VorbisDecoder&) = delete;
  VorbisDecoder& operator=(const VorbisDecoder&) = delete;
  ~VorbisDecoder() { Close(); }

  // Opens from memory (bytes outlive the decoder) or from a file, with `extra` bytes of memory for the
  // comment header (CommentHeaderBytes); on failure the decoder's error code.
  bool Open(std::span<const uint8_t> bytes, size_t extra, int& code) {
    return OpenWith(extra, code, [&](const stb_vorbis_alloc* a, int* c) {
      return stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), c, a);
    });
  }
  bool Open(const std::filesystem::path& file, size_t extra, int& code) {
    return OpenWith(extra, code, [&](const stb_vorbis_alloc* a, int* c) { return stb_vorbis_open_filename(file.c_str(), c, a); });
  }
  stb_vorbis* get() const { return v_; }
  explicit operator bool() const { return v_ != nullptr; }

 private:
  // Every stream libvorbis writes sets up in about 220 kB; a larger arena is tried once for other encoders.
  template <typename OpenFn>
  bool OpenWith(size_t extra, int& code, OpenFn open) {
    Close();
    for (size_t size : {size_t(512) << 10, size_t(4) << 20}) {
      arena_.assign(size + extra, 0);
      const stb_vorbis_alloc alloc{arena_.data(), static_cast<int>(arena_.size())};
      code = 0;
      v_ = open(&alloc, &code);
      if (v_ || code != VORBIS_outofmem) break;
    }
    if (!v_) arena_ = {};
    return v_ != nullptr;
  }
  void Close() {
    if (v_) stb_vorbis_close(v_);
    v_ = nullptr;
  }
  std::vector<char> arena_;
  stb_vorbis* v_ = nullptr;
};

// Opens a streamed clip's file once it is checked again as at loading (it may have changed since).
bool OpenStreamedOgg(const ClipData& clip, VorbisDecoder& v);
}  // namespace

// A streamed clip's open file and the piece of it last read, decoded.
struct ClipReader {
  static constexpr uint64_t kPieceFrames = 16384;  // about 0.4 s: a few reads a second
  std::ifstream in;                                // a WAV file
  VorbisDecoder vorbis;                            // an Ogg file's decoder
  uint64_t decodedTo = 0;                          // the frame the decoder gives next
  bool opened = false, warned = false;
  uint64_t start = 0;  // first frame held in `piece`
  std::vector<float> piece;
  std::vector<float> scratch;  // the decoder's per-channel output

  void Warn(const ClipData& clip) {
    if (warned) return;
    warned = true;
    Log::Warning(clip.file.string() + ": could not be read while playing, the rest is silent");
  }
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

constexpr int kMaxVorbisChannels = 16;  // the decoder's own limit (STB_VORBIS_MAX_CHANNELS)

// Up to n frames from a Vorbis decoder into out, the channels averaged; returns the frames given.
uint64_t ReadVorbisMono(stb_vorbis* v, int channels, float* out, uint64_t n, std::vector<float>& scratch) {
  constexpr int kChunk = 4096;
  scratch.resize(static_cast<size_t>(kChunk) * static_cast<size_t>(channels));
  std::array<float*, kMaxVorbisChannels> planes{};
  for (int c = 0; c < channels; ++c) planes[static_cast<size_t>(c)] = scratch.data() + static_cast<size_t>(c) * kChunk;
  uint64_t done = 0;
  while (done < n) {
    const int want = static_cast<int>(std::min<uint64_t>(kChunk, n - done));
    const int got = stb_vorbis_get_samples_float(v, channels, planes.data(), want);
    if (got <= 0) break;
    for (int i = 0; i < got; ++i) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += planes[static_cast<size_t>(c)][i];
      out[done + static_cast<uint64_t>(i)] = sum / static_cast<float>(channels);
    }
    done += static_cast<uint64_t>(got);
    if (got < want) break;
  }
  return done;
}

// A streamed Ogg clip's piece from frame pos: what the piece before it already holds is kept, the rest
// decoded on from where the decoder stands. A jump ahead (a stalled frame, a span not mixed) decodes the
// frames in between; going back (a loop's wrap) starts again from the first audio page. Either costs what
// playing that stretch would, and the decoder never searches the file.
void ReadOggPiece(const ClipData& clip, ClipReader& r, uint64_t pos, uint64_t count) {
  if (!r.opened) {
    r.opened = true;
    OpenStreamedOgg(clip, r.vorbis);
    r.decodedTo = 0;
  }
  std::vector<float> next(count, 0.0f);
  uint64_t have = 0;
  const uint64_t pieceEnd = r.start + r.piece.size();
  if (pos >= r.start && pos < pieceEnd && r.decodedTo == pieceEnd) {
    have = std::min(count, pieceEnd - pos);
    std::copy_n(r.piece.begin() + static_cast<std::ptrdiff_t>(pos - r.start), have, next.begin());
  }
  r.start = pos;
  r.piece = std::move(next);
  if (!r.vorbis) return r.Warn(clip);
  const uint64_t from = pos + have;
  if (r.decodedTo > from) {
    if (!stb_vorbis_seek_start(r.vorbis.get())) {
      r.decodedTo = UINT64_MAX;  // unknown: the next piece tries the start again
      return r.Warn(clip);
    }
    r.decodedTo = 0;
  }
  std::vector<float> skipped;
  while (r.decodedTo < from) {
    skipped.resize(std::min<uint64_t>(ClipReader::kPieceFrames, from - r.decodedTo));
    const uint64_t got = ReadVorbisMono(r.vorbis.get(), clip.channels, skipped.data(), skipped.size(), r.scratch);
    r.decodedTo += got;
    if (got < skipped.size()) return r.Warn(clip);
  }
  const uint64_t got = ReadVorbisMono(r.vorbis.get(), clip.channels, r.piece.data() + have, count - have, r.scratch);
  r.decodedTo += got;
  if (have + got < count) r.Warn(clip);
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
  if (clip.format == ClipData::Format::Ogg) {
    ReadOggPiece(clip, r, pos, count);
    return r.piece.data();
  }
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
  if (got < count) r.Warn(clip);
  return r.piece.data();
}

// ---------------------------------------------------------------- source

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
  // A voice that is still registered must leave the mixer here, or voices_ would keep a pointer to
  // a destroyed source.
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

// mixer_ is set only between AddVoice and RemoveVoice, so it doubles as the playing flag. A
// disabled or hidden source reads as not playing even before Advance has dropped it.
bool AudioSource::isPlaying() const { return mixer_ && enabled() && object().activeInHierarchy(); }

double AudioSource::time() const {
  return mixer_ ? static_cast<double>(position_) / AudioMixer::kSampleRate : 0.0;
}

// ---------------------------------------------------------------- clip bank

AudioMixer::~AudioMixer() {
  // Sources may outlive the mixer; clearing their back pointers keeps a later Stop or destructor
  // from calling into it.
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
  // The prefix keeps clip, folder and file entries apart in the one reported_ set, and insert
  // succeeds only the first time, so each problem is logged once.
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

namespace {

// Linear resampling of mono samples at `rate` to the mixer's rate.
std::vector<float> ToMixerRate(std::vector<float> mono, uint32_t rate) {
  const size_t frames = mono.size();
  if (rate == static_cast<uint32_t>(AudioMixer::kSampleRate) || frames == 0) return mono;
  const double step = static_cast<double>(rate) / AudioMixer::kSampleRate;
  const size_t outFrames = std::max<size_t>(1, static_cast<size_t>(std::llround(static_cast<double>(frames) / step)));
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

}  // namespace

std::optional<std::vector<float>> AudioMixer::DecodeWav(std::span<const uint8_t> bytes, std::string& error) {
  const std::optional<WavFormat> format = ParseWav(bytes, error);
  if (!format) return std::nullopt;
  const int channels = format->channels;
  const std::span<const uint8_t> data = bytes.subspan(format->dataAt, format->dataSize);
  const size_t frames = data.size() / (2 * static_cast<size_t>(channels));
  std::vector<float> mono(frames);
  for (size_t i = 0; i < frames; ++i) mono[i] = MonoSample(data.data() + i * channels * 2, channels);
  return ToMixerRate(std::move(mono), format->rate);
}

// ---------------------------------------------------------------- Ogg Vorbis files

namespace {


// An Ogg Vorbis image that passed the page walk and opened: its format and length.
struct OggFormat {
  int channels = 0;
  uint32_t rate = 0;
  uint64_t frames = 0;  // the last page's granule position: frames at the file's rate
  size_t arenaExtra = 0;  // the decoder's memory for the comment header
};

constexpr uint64_t kMaxOggFrames = 30ull * 60 * 192000;  // half an hour at the highest rate taken

std::string VorbisError(int code) {
  switch (code) {
    case VORBIS_outofmem: return "too large to decode";
    case VORBIS_feature_not_supported: return "uses a Vorbis feature the decoder lacks (floor 0)";
    case VORBIS_too_many_channels: return "too many channels";
    case VORBIS_unexpected_eof: return "ends inside its headers";
    case VORBIS_invalid_setup: return "its Vorbis setup header is damaged";
    case VORBIS_invalid_stream: return "its Vorbis stream is damaged";
    case VORBIS_invalid_first_page: return "its first page is not a Vorbis header";
    case VORBIS_bad_packet_type: return "its headers are not in the Vorbis order";
    case VORBIS_ogg_skeleton_not_supported: return "holds an Ogg skeleton stream";
    default: return "not a Vorbis stream (decoder error " + std::to_string(code) + ")";
  }
}

// The bytes the decoder sets aside for the comment header (vendor and comments, each rounded up to 8
// bytes as it allocates them), or nullopt when a length in it runs past the packet. The decoder trusts
// these lengths: one past the packet's end makes it write outside its memory, so they are checked here.
std::optional<size_t> CommentHeaderBytes(const std::vector<uint8_t>& packet) {
  auto round8 = [](uint64_t n) { return (n + 7) & ~uint64_t(7); };
  if (packet.size() < 7 || packet[0] != 3 || !std::equal(packet.begin() + 1, packet.begin() + 7, "vorbis")) return std::nullopt;
  size_t at = 7;
  auto length = [&](uint64_t& n) {
    if (packet.size() - at < 4) return false;
    n = Le32(packet.data() + at);
    at += 4;
    return true;
  };
  uint64_t vendor = 0, count = 0;
  if (!length(vendor) || vendor > packet.size() - at) return std::nullopt;
  at += vendor;
  if (!length(count) || count > (packet.size() - at) / 4) return std::nullopt;
  uint64_t bytes = round8(vendor + 1) + round8(8 * count);
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t n = 0;
    if (!length(n) || n > packet.size() - at) return std::nullopt;
    at += n;
    bytes += round8(n + 1);
  }
  return static_cast<size_t>(bytes);
}

// Walks every page (whole, one stream, checksums right, packets continued as their pages say, ending
// in an end-of-stream page) and the comment header, then opens the decoder on the image. On failure:
// false and the reason.
bool OpenOgg(std::span<const uint8_t> bytes, VorbisDecoder& v, OggFormat& out, std::string& error) {
  if (bytes.size() < 4 || !Tag(bytes.data(), "OggS")) {
    error = "not an Ogg file";
    return false;
  }
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    error = "too large";
    return false;
  }
  size_t at = 0;
  int pages = 0;
  uint32_t serial = 0;
  bool ended = false, midPacket = false;
  uint64_t granule = 0;
  int packets = 0;  // packets completed so far
  std::vector<uint8_t> comment;  // the second packet
  auto fail = [&](const std::string& what) {
    error = what;
    return false;
  };
  auto page_ = [&] { return "page " + std::to_string(pages + 1); };
  while (at < bytes.size()) {
    const uint8_t* page = bytes.data() + at;
    const size_t left = bytes.size() - at;
    if (ended) return fail("data after its end-of-stream page");
    if (left < 27 || (Tag(page, "OggS") && left < 27u + page[26])) return fail("cut short inside " + page_());
    if (!Tag(page, "OggS")) return fail(page_() + " does not start where the previous one ends (damaged)");
    if (page[4] != 0) return fail(page_() + " has Ogg version " + std::to_string(page[4]));
    const size_t segments = page[26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += page[27 + i];
    const size_t size = 27 + segments + body;
    if (size > left) return fail("cut short inside " + page_());
    if (AudioMixer::OggPageCrc(page, size) != Le32(page + 22)) return fail(page_() + " fails its checksum (damaged)");
    const uint32_t pageSerial = Le32(page + 14);
    if (pages > 0 && pageSerial != serial) return fail("holds more than one stream");
    if (((page[5] & 0x01) != 0) != midPacket) return fail(page_() + " does not continue its packet as it says (damaged)");
    const uint8_t* data = page + 27 + segments;
    for (size_t i = 0; i < segments; ++i) {
      if (packets == 1) comment.insert(comment.end(), data, data + page[27 + i]);
      data += page[27 + i];
      midPacket = page[27 + i] == 255;
      if (!midPacket) ++packets;
    }
    serial = pageSerial;
    granule = uint64_t(Le32(page + 6)) | (uint64_t(Le32(page + 10)) << 32);
    ended = (page[5] & 0x04) != 0;
    ++pages;
    at += size;
  }
  if (!ended) return fail("cut short: no end-of-stream page");
  if (granule > kMaxOggFrames) return fail(granule == UINT64_MAX ? "no length on its last page" : "longer than half an hour");
  const std::optional<size_t> commentBytes = packets >= 2 ? CommentHeaderBytes(comment) : std::nullopt;
  if (!commentBytes) return fail("its comment header is damaged");
  int code = 0;
  if (!v.Open(bytes, *commentBytes, code)) return fail(VorbisError(code));
  const stb_vorbis_info info = stb_vorbis_get_info(v.get());
  if (info.channels < 1 || info.channels > kMaxVorbisChannels || info.sample_rate < 1000 || info.sample_rate > 192000)
    return fail("sample rate " + std::to_string(info.sample_rate) + " or " + std::to_string(info.channels) +
                " channels out of range");
  out.channels = info.channels;
  out.rate = info.sample_rate;
  out.frames = granule;
  out.arenaExtra = *commentBytes;
  return true;
}

bool OpenStreamedOgg(const ClipData& clip, VorbisDecoder& v) {
  std::ifstream in(clip.file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  OggFormat format;
  std::string error;
  bool ok = false;
  {
    VorbisDecoder check;
    ok = OpenOgg(bytes, check, format, error) && format.channels == clip.channels &&
         format.rate == static_cast<uint32_t>(AudioMixer::kSampleRate);
  }
  int code = 0;
  return ok && v.Open(clip.file, format.arenaExtra, code);
}

}  // namespace

std::optional<std::vector<float>> AudioMixer::DecodeOgg(std::span<const uint8_t> bytes, std::string& error) {
  OggFormat format;
  VorbisDecoder v;
  if (!OpenOgg(bytes, v, format, error)) return std::nullopt;
  // The last page's position is the length: decoding stops there, whatever the packets would give. The
  // buffer grows with what really decodes, never to a size a damaged header merely claims.
  constexpr uint64_t kStep = 1 << 16;
  std::vector<float> mono;
  std::vector<float> scratch;
  uint64_t got = 0;
  while (got < format.frames) {
    const uint64_t want = std::min(kStep, format.frames - got);
    mono.resize(got + want);
    const uint64_t n = ReadVorbisMono(v.get(), format.channels, mono.data() + got, want, scratch);
    got += n;
    if (n < want) break;
  }
  mono.resize(got);
  if (got < format.frames) {
    error = "its audio stops after " + std::to_string(got) + " of its " + std::to_string(format.frames) +
            " frames (damaged)";
    return std::nullopt;
  }
  return ToMixerRate(std::move(mono), format.rate);
}

// ---------------------------------------------------------------- sound folders

namespace {

bool LongAtMixerRate(uint32_t rate, uint64_t frames) {
  return rate == static_cast<uint32_t>(AudioMixer::kSampleRate) &&
         static_cast<double>(frames) > AudioMixer::kStreamFromSeconds * AudioMixer::kSampleRate;
}

// One file of a sound folder as a clip: long ones at the mixer's rate stream, the rest are decoded whole.
std::shared_ptr<ClipData> LoadSoundFile(const std::filesystem::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be opened";
    return nullptr;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto clip = std::make_shared<ClipData>();
  if (path.extension() == ".ogg") {
    OggFormat format;
    if (VorbisDecoder v; !OpenOgg(bytes, v, format, error)) return nullptr;
    if (LongAtMixerRate(format.rate, format.frames)) {
      clip->file = path;
      clip->format = ClipData::Format::Ogg;
      clip->frames = format.frames;
      clip->channels = format.channels;
    } else if (auto samples = AudioMixer::DecodeOgg(bytes, error)) {
      clip->samples = std::move(*samples);
    } else {
      return nullptr;
    }
    return clip;
  }
  const std::optional<WavFormat> format = ParseWav(bytes, error);
  if (!format) return nullptr;
  const uint64_t frames = format->dataSize / (2 * static_cast<size_t>(format->channels));
  if (LongAtMixerRate(format->rate, frames)) {
    clip->file = path;
    clip->dataOffset = format->dataAt;
    clip->frames = frames;
    clip->channels = format->channels;
  } else if (auto samples = AudioMixer::DecodeWav(bytes, error)) {
    clip->samples = std::move(*samples);
  } else {
    return nullptr;
  }
  return clip;
}

}  // namespace

int AudioMixer::LoadSoundFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    if (reported_.insert("dir:" + dir.string()).second)
      Log::Warning(dir.string() + ": no sound folder there, the game stays silent");
    return 0;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const auto ext = entry.path().extension();
    if ((ext == ".ogg" || ext == ".wav") && entry.is_regular_file(ec)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  int loaded = 0;
  for (const auto& path : files) {
    std::string name = path.stem().string();
    if (clips_.count(name)) continue;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    const std::string key = path.string();
    if (auto it = refused_.find(key); it != refused_.end() && it->second == size) continue;
    std::string error;
    std::shared_ptr<ClipData> clip = LoadSoundFile(path, error);
    if (!clip) {
      refused_[key] = size;
      Log::Warning(key + ": " + error + ", skipped");
      continue;
    }
    refused_.erase(key);
    clips_[std::move(name)] = std::move(clip);
    ++loaded;
  }
  return loaded;
}

// ---------------------------------------------------------------- voices

void AudioMixer::AddVoice(AudioSource& source) {
  // A source is listed at most once; a second entry would mix it twice and move its position twice
  // per step.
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
  // The curve leaves the knee with slope 1, so there is no audible corner. An input of 1.0 gives
  // 0.6 + 0.4 * tanh(1), about 0.905.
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

// The Ogg page checksum (of a whole page, its own checksum field counted as zero): CRC-32 with polynomial 0x04c11db7, MSB first, no reflection, no final xor.
uint32_t AudioMixer::OggPageCrc(const uint8_t* p, size_t n) {
  const uint8_t* crcField = p + 22;
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t byte = (p + i >= crcField && p + i < crcField + 4) ? 0 : p[i];  // the field counts as zero
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
  }
  return crc;
}

}  // namespace bm
