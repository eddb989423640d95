// Fuzz target: sound files of any bytes, as WAV and as Ogg Vorbis, decoded whole and streamed through the mixer.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/scene_object.h"
#include "fuzz/fuzz_text.h"

namespace {


// The bytes with every whole Ogg page's checksum made right, so that the fuzzer's changes reach the
// Vorbis decoder instead of stopping at the page check.
std::vector<uint8_t> WithRightChecksums(const uint8_t* data, size_t size) {
  std::vector<uint8_t> b(data, data + size);
  size_t at = 0;
  while (at + 27 <= b.size() && b[at] == 'O' && b[at + 1] == 'g' && b[at + 2] == 'g' && b[at + 3] == 'S') {
    const size_t segments = b[at + 26];
    if (at + 27 + segments > b.size()) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += b[at + 27 + i];
    const size_t pageSize = 27 + segments + body;
    if (at + pageSize > b.size()) break;
    const uint32_t crc = bm::AudioMixer::OggPageCrc(b.data() + at, pageSize);
    for (int i = 0; i < 4; ++i) b[at + 22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    at += pageSize;
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bm::fuzz::Folder folder("sound");
  (void)bm::fuzz::Text(data, size);  // quiets and clears the log
  const std::span<const uint8_t> raw(data, size);
  std::string error;
  (void)bm::AudioMixer::DecodeWav(raw, error);
  const std::vector<uint8_t> fixed = WithRightChecksums(data, size);
  if (!std::equal(fixed.begin(), fixed.end(), data)) (void)bm::AudioMixer::DecodeOgg(raw, error);
  (void)bm::AudioMixer::DecodeOgg(fixed, error);

  // As a file of the sound folder: a clip claiming more than the streaming length is played from the
  // file, from its start, over the loop's wrap and after a jump back.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder.path, ec)) std::filesystem::remove_all(e.path(), ec);
  std::ofstream(folder.path / "clip.ogg", std::ios::binary)
      .write(reinterpret_cast<const char*>(fixed.data()), static_cast<std::streamsize>(fixed.size()));
  bm::Engine engine;
  bm::AudioMixer& mixer = engine.audio();
  if (mixer.LoadSoundFolder(folder.path) != 1 || !mixer.IsStreamed("clip")) return 0;
  auto* source = engine.CreateObject("Music")->AddComponent<bm::AudioSource>();
  source->clip = bm::AudioClip{"clip"};
  source->loop = true;
  source->Play();
  const double length = mixer.ClipLength("clip");
  std::vector<float> stereo(2 * 4096);
  for (double step : {0.05, length - 0.1, 0.2}) {
    mixer.Render(stereo.data(), 4096);
    mixer.Advance(step);
  }
  mixer.Render(stereo.data(), 4096);
  return 0;
}
