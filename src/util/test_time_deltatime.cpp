// TestTimeDeltatime: frame-time measurement and choice of the stable value.
#include "util/test_time_deltatime.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/float_text.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "util/enemy_speed_sink.h"

namespace bm {
namespace {
// The shortest text that reads back as the same float: 0.02f prints "0.02", not "0.0199999996".
std::string ShortFloat(float v) { return ShortFloatText(v); }
}  // namespace

void TestTimeDeltatime::Start() {
  const float stored = engine().prefs().GetFloat(kPrefKey, -1);
  if (IsKnownFrameTime(stored)) {
    count = maxTime + 10;
    engine().Destroy(&object());
  }
}

void TestTimeDeltatime::Update() {
  if (count > maxTime) {
    engine().Destroy(&object());
    return;
  }
  // Whole milliseconds, so 0.0204 and 0.0196 both count as 0.02 (halves go to the even neighbour).
  const float d = std::nearbyint(engine().time.unscaledDeltaTime * 1000.0f) / 1000.0f;
  lisTimeD.push_back(d);
  if (std::find(lisTimeCheck.begin(), lisTimeCheck.end(), d) == lisTimeCheck.end()) lisTimeCheck.push_back(d);
  if (count == maxTime) DisPlayParameter();
  count += 1;
}

int TestTimeDeltatime::NumberType(float value, const std::vector<float>& list) {
  return static_cast<int>(std::count(list.begin(), list.end(), value));
}

void TestTimeDeltatime::DisPlayParameter() {
  if (lisTimeCheck.empty()) return;
  float best = lisTimeCheck.front();
  int bestCount = 1;
  for (float v : lisTimeCheck) {
    const int n = NumberType(v, lisTimeD);
    if (n > bestCount) {
      best = v;
      bestCount = n;
    }
  }
  Log::Write("DeltaTimeStable: " + ShortFloat(best) + " number: " + std::to_string(bestCount));
  if (!IsKnownFrameTime(best)) return;  // a stalled or frozen clock is measured again next time
  engine().prefs().SetFloat(kPrefKey, best);
  if (EnemySpeedSink::instance) EnemySpeedSink::instance->SetSpeedEnemy(best);
}

}  // namespace bm
