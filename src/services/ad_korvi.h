// AdKorvi: the rewarded-video wrapper: offers a video when one is ready and the last finished one
// is 86 s of real time back, and pays through videoFinishCallBack when a video finishes.
#pragma once

#include <functional>
#include <string>

#include "engine/singleton.h"
#include "platform/services.h"

namespace bm {

class AdKorvi : public Singleton<AdKorvi> {
 public:
  static constexpr float kBlockSeconds = 86;  // real seconds without offers after a finished video

  std::string androidGameId;  // filled from the configuration when empty at wake-up
  std::string iosGameId;
  bool enableTestMode = true;
  // What a finished video pays; set by the caller before each show. Stays stored after use.
  std::function<void()> videoFinishCallBack;
  // What the bonus card says it gives ("+268$"); set by the caller with the reward.
  std::string offerText;
  // Told of every result (the hint notes of the tutorial follow the video through it).
  std::function<void(VideoResult)> onVideoResult;
  float timeLoadVideo = 0;

  void Awake() override;
  void Start() override;
  // A video may be offered now.
  bool isLoadVideo() const;
  // Plays a video when the provider has one ready.
  void ShowVideoKorvi();
  void HandleShowResult(VideoResult result);
};

}  // namespace bm
