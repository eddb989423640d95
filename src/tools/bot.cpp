// The player bots: road coverage of every building spot, the reference player's buying and the idle player.
#include "tools/bot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

#include "scenes/game_data.h"

namespace bm {
namespace {

using Json = nlohmann::json;

constexpr float kSampleStep = 0.1f;      // road samples along each road's control polygon
constexpr float kGridStep = 0.25f;       // candidate building spots
constexpr float kTowerSpacing = 0.8f;    // towers closer than this refuse each other
constexpr float kRoadClearance = 0.35f;  // a spot this close to a road is on the road
constexpr float kTickSeconds = 0.05f;    // damage tick of the continuous towers
constexpr float kBombRadius = 1.1f, kStrikeRadius = 1.4f;
constexpr double kPanelSeconds = 1.0;    // the tower panel has slid in by then
constexpr double kItemRetry = 8;         // a drop the card refused (still locked) is not tried again at once
constexpr float kUpgradeWeight = 1.0f;   // an upgrade against a new tower, coin for coin
constexpr float kDefenceFloor = 100;     // defence of a bare road group, so the first tower there counts most
constexpr int kHellFireCrowd = 1;       // hell fire as soon as it is charged and an enemy is in range
constexpr float kSaveFor = 0.7f;         // buy the best affordable option only when this close to the best
constexpr size_t kTryKindsFrom = 6;      // towers on the field before an untried kind gets one
constexpr float kNewKindBonus = 1.8f;    // a kind not yet built is tried when it comes this close
constexpr float kUpgradeQuietMargin = 1.5f;  // enemies this far beyond a tower's range put its upgrade off
constexpr float kTrafficPrior = 20;    // enemy sightings a road group is granted before any is seen
constexpr float kCrowdPrior = 0.5f;      // others near an enemy, before the battle has shown any
constexpr float kCrowdLearn = 0.05f;     // how fast the seen crowds replace the prior

std::string Fmt(const char* action, float x, float y) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s %.2f %.2f", action, x, y);
  return buf;
}

Vec2 ReadPoint(const Json& p) { return {p.at(0).get<float>(), p.at(1).get<float>()}; }

AreaData ReadArea(const Json& j) {
  AreaData a;
  if (j.contains("circle")) {
    a.circle = true;
    a.center = ReadPoint(j["circle"]["center"]);
    a.radius = j["circle"]["radius"].get<float>();
  } else {
    a.center = ReadPoint(j["box"]["center"]);
    a.size = ReadPoint(j["box"]["size"]);
    a.angle = j["box"].value("angle", 0.0f);
  }
  return a;
}

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a;
  float len2 = ab.SqrLength();
  float t = len2 > 0 ? std::clamp(Vec2::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return Vec2::Distance(p, a + ab * t);
}

float PaperDamagePerSecond(const TowerKindData& d, size_t level);

// One tower kind as the bot judges it: price, range and damage per second by level (one target), and
// what it does beyond one target: the chain of the lightning, the slow amount of the slow tower.
struct KindView {
  std::string kind;
  std::string name;  // as the panel shows it: MINIGUN, ROCKET, ...
  int button = 0;  // 1-based buy button
  std::vector<int> price;
  std::vector<float> range;
  std::vector<float> dps;
  std::vector<int> chain;          // lightning: enemies one strike reaches
  std::vector<float> chainRadius;  // lightning: how far a strike jumps
  std::vector<float> slow;         // slow tower: speed taken off
};

constexpr float kFlameReach = 0.7f;   // a flame burns what walks near its target as well
constexpr float kTypicalSpeed = 6;    // enemy walking speed a slow is measured against
constexpr float kMaxSlowShare = 0.6f; // a slow never counts as more than this share of extra time in range

// How much of its paper damage a kind brings to bear in play, learnt from bot battles on the shipped
// maps: beams and flames lose time re-aiming at walkers that leave their range, rockets fly slowly.
float Effectiveness(const std::string& kind) {
  if (kind == "FireCrackerLaze") return 0.45f;
  if (kind == "FireCrackerRocket") return 0.35f;
  if (kind == "FireCrackerBurnFire") return 0.4f;
  if (kind == "FireCrackerLightning") return 0.5f;
  return 1;
}

float DamagePerSecond(const TowerKindData& d, size_t level) {
  return PaperDamagePerSecond(d, level) * Effectiveness(d.kind);
}

float PaperDamagePerSecond(const TowerKindData& d, size_t level) {
  auto at = [level](const std::vector<float>& v) { return v.empty() ? 0.0f : v[std::min(level, v.size() - 1)]; };
  const float damage = at(d.damagePerLevel);
  if (d.kind == "FireCrackerNormal" || d.kind == "FireCrackerRocket") {
    const float n = at(d.numberCartrigdeOfTurnEachLevel);
    const float cycle = at(d.timeDelayTurnGunEachLevel) + n * at(d.timeDelayOneCartrigdeInTurn);
    return cycle > 0 ? damage * n / cycle : 0.0f;
  }
  if (d.kind == "FireCrackerSlow") return 0;  // judged by the towers it helps
  return damage / kTickSeconds;  // one target; chains and flames are judged on the battle's crowds
}

// What both bots share: the map's road samples, the candidate spots with their coverage, the towers seen.
class BotBase : public Bot {
 public:
  explicit BotBase(const TowerData& towers) {
    for (size_t b = 0; b < towers.buyButtons.size(); ++b) {
      const TowerKindData* d = towers.Find(towers.buyButtons[b]);
      if (!d) continue;
      KindView k;
      k.kind = d->kind;
      k.name = d->name;
      k.button = static_cast<int>(b) + 1;
      k.price = d->moneyUpEachLevel;
      k.range = d->sphereGunPerLevel;
      for (size_t l = 0; l < k.price.size(); ++l) k.dps.push_back(DamagePerSecond(*d, l));
      k.chain = d->numberCartrigdeLightEachLevel;
      k.chainRadius = d->sphereCartrideLight;
      if (d->kind == "FireCrackerSlow") k.slow = d->damagePerLevel;
      kinds_.push_back(k);
    }
  }

  void Begin(const Json& map) override {
    halfW_ = map.value("width", 13.66f) / 2;
    halfH_ = map.value("height", 10.24f) / 2;
    std::vector<AreaData> land, tunnels;
    for (const Json& a : map.value("land", Json::array())) land.push_back(ReadArea(a));
    for (const Json& a : map.value("tunnels", Json::array())) tunnels.push_back(ReadArea(a));
    std::vector<std::vector<Vec2>> roads;
    for (const Json& r : map.value("roadPaths", Json::array())) {
      std::vector<Vec2> pts;
      for (const Json& p : r["points"]) pts.push_back(ReadPoint(p));
      roads.push_back(pts);
    }
    // Every road is a group; a sample stands for kSampleStep of its road.
    for (const auto& pts : roads) {
      std::vector<Vec2> samples;
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const float len = Vec2::Distance(pts[i], pts[i + 1]);
        const int n = std::max(1, static_cast<int>(len / kSampleStep));
        for (int s = 0; s < n; ++s) {
          Vec2 p = pts[i] + (pts[i + 1] - pts[i]) * (static_cast<float>(s) / static_cast<float>(n));
          if (std::fabs(p.x) > halfW_ || std::fabs(p.y) > halfH_) continue;  // off the map
          if (std::any_of(tunnels.begin(), tunnels.end(), [&](const AreaData& t) { return AreaContains(t, p); })) continue;
          samples.push_back(p);
        }
      }
      for (Vec2 p : samples) samples_.push_back({p, groups_});
      ++groups_;
    }
    // Candidate spots: inside the building ground, clear of every road.
    for (float y = -halfH_; y <= halfH_; y += kGridStep)
      for (float x = -halfW_; x <= halfW_; x += kGridStep) {
        Vec2 p{std::round(x * 4) / 4, std::round(y * 4) / 4};
        if (!std::any_of(land.begin(), land.end(), [&](const AreaData& a) { return AreaContains(a, p); })) continue;
        bool onRoad = false;
        for (const auto& pts : roads)
          for (size_t i = 0; i + 1 < pts.size() && !onRoad; ++i) onRoad = SegmentDistance(p, pts[i], pts[i + 1]) < kRoadClearance;
        if (!onRoad) spots_.push_back({p});
      }
  }

  int Spent() const override { return spent_; }

 protected:
  struct Sample {
    Vec2 p;
    int group;
  };
  struct Spot {
    Vec2 p;
    std::map<float, std::vector<float>> coverage;  // range -> road length within it, per group
    double blockedUntil = -1;  // a refused buy rests the spot for a while
  };
  struct TowerSeen {
    std::string name, kind, mode;
    int level = 0;
    Vec2 p;
    int hellFire = 0;
    bool isUpleveling = false;
    bool active = true;
  };

  const std::vector<float>& Coverage(Spot& s, float range) {
    auto it = s.coverage.find(range);
    if (it != s.coverage.end()) return it->second;
    std::vector<float> length(static_cast<size_t>(groups_), 0.0f);
    for (const auto& sample : samples_)
      if (Vec2::Distance(s.p, sample.p) <= range) length[static_cast<size_t>(sample.group)] += kSampleStep;
    return s.coverage[range] = length;
  }

  static float Sum(const std::vector<float>& v) {
    float sum = 0;
    for (float x : v) sum += x;
    return sum;
  }

  // Reads the towers of the state line and what they cost so far.
  void See(const Json& view, double now) {
    now_ = now;
    towers_.clear();
    spent_ = 0;
    for (const Json& t : view.value("towers", Json::array())) {
      TowerSeen s;
      s.name = t.value("name", "");
      s.kind = t.value("kind", "");
      s.mode = t.value("mode", "");
      s.level = t.value("level", 0);
      s.p = {t.value("x", 0.0f), t.value("y", 0.0f)};
      s.hellFire = t.value("hellFire", 0);
      s.isUpleveling = t.value("isUpleveling", false);
      s.active = t.value("active", true);
      if (const KindView* k = Kind(s.kind)) {
        for (int l = 0; l <= s.level + (s.isUpleveling ? 1 : 0) && l < static_cast<int>(k->price.size()); ++l)
          spent_ += k->price[static_cast<size_t>(l)];
      }
      if (s.active) towers_.push_back(s);
    }
    money_ = view.value("money", 0);
    panelShown_ = view.value("panel", Json::object()).value("shown", false);
    openCards_.clear();
    for (const Json& card : view.value("buyBar", Json::array())) openCards_.push_back(card.value("open", false));
    if (view.contains("camera")) {
      camSize_ = view["camera"].value("size", camSize_);
      camY_ = view["camera"].value("y", 0.0f);
    }
  }

  const KindView* Kind(const std::string& kind) const {
    for (const auto& k : kinds_)
      if (k.kind == kind) return &k;
    return nullptr;
  }

  // Buy card b (1-based) takes a press, as the bar shows it; without the bar in view, the first two.
  bool Open(int button) const {
    const size_t i = static_cast<size_t>(button - 1);
    return i < openCards_.size() ? openCards_[i] : button <= 2;
  }

  bool Free(const Spot& s) const {
    if (s.blockedUntil > now_ || !Reachable(s.p)) return false;
    for (const auto& t : towers_)
      if (Vec2::Distance(t.p, s.p) < kTowerSpacing) return false;
    return true;
  }

  // After a buy, a spot that took no tower is marked so the bot does not try it again.
  void CheckLastBuy() {
    if (!lastBuy_) return;
    bool placed = std::any_of(towers_.begin(), towers_.end(), [&](const TowerSeen& t) { return Vec2::Distance(t.p, lastBuy_->p) < 0.05f; });
    if (!placed) lastBuy_->blockedUntil = now_ + 20;
    lastBuy_ = nullptr;
  }

  // The best free spot for a range, or nothing.
  Spot* BestSpot(float range) {
    Spot* best = nullptr;
    float bestCover = 0;
    for (auto& s : spots_) {
      if (!Free(s)) continue;
      float c = Sum(Coverage(s, range));
      if (c > bestCover) bestCover = c, best = &s;
    }
    return best;
  }

  struct Step {
    double at;
    std::string line;
    bool needsPanel = false;  // a press inside the tower panel, or the tap that closes it
  };


  // The next queued line once it is due; true while a queued sequence is still running.
  bool NextStep(double now, std::vector<std::string>& out) {
    if (steps_.empty()) return false;
    if (steps_.front().needsPanel && now + 1e-9 >= steps_.front().at && !panelShown_) {
      steps_.clear();  // the panel closed under us (or never opened): a closing tap would open it again
      return true;
    }
    if (now + 1e-9 >= steps_.front().at) {
      out.push_back(steps_.front().line);
      steps_.pop_front();
    }
    return true;
  }

  // Lines at p: first a pan when p is not in the clear band, then each line at its delay.
  std::string At(double now, Vec2 p, std::vector<std::pair<double, std::string>> lines, bool panelSteps = false) {
    double shift = 0;
    std::string first;
    if (!InBand(p)) {
      first = PanTo(p);
      shift = kBotDecisionSeconds;
    }
    for (auto& [delay, line] : lines) {
      if (first.empty() && delay == 0) first = line;
      else steps_.push_back({now + shift + delay, line, panelSteps && delay > 0});
    }
    return first;
  }

  std::string Buy(double now, const KindView& k, Spot& s) {
    lastBuy_ = &s;
    return At(now, s.p, {{0, Fmt(("buy " + std::to_string(k.button)).c_str(), s.p.x, s.p.y)}});
  }

  // The first map's lessons, which hold the battle until they are answered: a tap where the tutorial
  // hand points, a minigun when one is asked for, and the air strike dropped on the thickest group on
  // screen (the lesson watches the road's first stretch, above the band the bot otherwise reads).
  std::string FollowLessons(double now, const Json& view) {
    const Json& t = view.value("tutorial", Json::object());
    if (t.value("isAddFireCracker", false) && !kinds_.empty() && money_ >= kinds_[0].price[0]) {
      if (Spot* s = BestSpot(kinds_[0].range[0])) return Buy(now, kinds_[0], *s);
    }
    if (t.value("hand", "") != "tutorial" || now - lastLesson_ < kPanelSeconds) return "";
    if (t.value("isTutoFly", false)) {
      if (!view.value("isFlight", false)) return "";
      std::pair<Vec2, int> best{{}, 0};
      std::vector<Vec2> seen;
      for (const Json& e : view.value("enemies", Json::array()))
        if (Vec2 p = ReadPoint(e); std::fabs(p.x) < halfW_ - 0.2f) seen.push_back(p);
      for (Vec2 a : seen) {
        int n = 0;
        for (Vec2 b : seen) n += Vec2::Distance(a, b) <= kStrikeRadius;
        if (n > best.second) best = {a, n};
      }
      if (best.second == 0) return "";
      lastLesson_ = now;
      return Fmt("buy 8", best.first.x, best.first.y);
    }
    const Json& at = t.value("handAt", Json());
    if (!at.is_array() || at.size() != 2) return "";
    lastLesson_ = now;
    char buf[64];
    std::snprintf(buf, sizeof buf, "tapscreen %.0f %.0f", at[0].get<double>(), at[1].get<double>());
    return buf;
  }

  double lastLesson_ = -10;
  std::deque<Step> steps_;
  std::vector<KindView> kinds_;
  std::vector<Sample> samples_;
  std::vector<Spot> spots_;
  std::vector<TowerSeen> towers_;
  Spot* lastBuy_ = nullptr;
  int groups_ = 0;
  std::vector<bool> openCards_;
  bool panelShown_ = false;
  int money_ = 0;
  int spent_ = 0;
  float halfW_ = 6.83f, halfH_ = 5.12f;
  float camSize_ = 3.837f, camY_ = 0;
  double now_ = 0;

  // The screen's clear band between the top labels and the buy bar, in pixels from the top of the
  // 480-pixel reference screen; taps outside it would land on the interface.
  static constexpr float kBandTop = 90, kBandBottom = 350, kScreenH = 480, kScreenMidX = 427;
  float PixelsPerUnit() const { return kScreenH / (2 * camSize_); }
  float CamLimit() const { return std::max(0.0f, halfH_ - camSize_ - 0.1f); }
  float ScreenY(Vec2 p, float camY) const { return kScreenH / 2 - (p.y - camY) * PixelsPerUnit(); }
  bool InBand(Vec2 p, float camY) const { float py = ScreenY(p, camY); return py >= kBandTop && py <= kBandBottom; }
  bool InBand(Vec2 p) const { return InBand(p, camY_); }
  // Some pan of the camera brings the point into the clear band.
  bool Reachable(Vec2 p) const { return InBand(p, std::clamp(p.y - 0.5f, -CamLimit(), CamLimit())); }
  // One finger drag that brings p into the clear band.
  std::string PanTo(Vec2 p) const {
    const float target = std::clamp(p.y - 0.5f, -CamLimit(), CamLimit());
    char buf[96];
    std::snprintf(buf, sizeof buf, "pan %.0f %.0f %.0f %.0f", kScreenMidX, kScreenH / 2, kScreenMidX,
                  kScreenH / 2 + (target - camY_) * PixelsPerUnit());
    return buf;
  }
};

// Two miniguns at the two best spots, never upgraded by choice (map 1's lessons, which hold the battle
// until answered, are followed).
class IdleBot : public BotBase {
 public:
  using BotBase::BotBase;
  std::vector<std::string> Act(double now, const Json& view) override {
    See(view, now);
    if (std::vector<std::string> out; NextStep(now, out)) return out;
    if (std::string lesson = FollowLessons(now, view); !lesson.empty()) return {lesson};  // else the battle waits
    if (placed_ >= 2 || kinds_.empty()) return {};
    const KindView& k = kinds_[0];
    if (money_ < k.price[0]) return {};
    Spot* s = BestSpot(k.range[0]);
    if (!s) return {};
    ++placed_;
    return {Buy(now, k, *s)};
  }

 private:
  int placed_ = 0;
};

// A competent player: the best damage per coin among new towers and upgrades, targeting for the heavy
// hitters, hell fire into crowds, the bomb and the air strike on the thickest group, early waves when clear.
class ReferenceBot : public BotBase {
 public:
  // With `only` set, the player builds that one tower kind and nothing else.
  ReferenceBot(const TowerData& towers, std::string only = "") : BotBase(towers), only_(std::move(only)) {
    for (const auto& k : kinds_) {
      if (k.kind == "FireCrackerBurnFire") crowd_[kFlameReach] = kCrowdPrior;
      for (float r : k.chainRadius) crowd_[r] = kCrowdPrior;
    }
  }

  std::vector<std::string> Act(double now, const Json& view) override {
    See(view, now);
    if (std::vector<std::string> out; NextStep(now, out)) return out;
    CheckLastBuy();
    CheckLastUpgrade(now);
    enemies_.clear();
    for (const Json& e : view.value("enemies", Json::array())) {
      Vec2 p = ReadPoint(e);
      if (InBand(p) && std::fabs(p.x) < halfW_ - 0.2f) enemies_.push_back(p);
    }
    LearnCrowds();
    LearnTraffic();
    if (std::string lesson = FollowLessons(now, view); !lesson.empty()) return {lesson};
    if (std::string item = Items(now, view); !item.empty()) return {item};
    if (std::string fire = HellFire(now); !fire.empty()) return {fire};
    if (std::string target = Targeting(now); !target.empty()) return {target};
    if (std::string buy = Economy(now); !buy.empty()) return {buy};
    // Call the next wave early once the road is nearly clear.
    if (view.value("waveButton", false) && view.value("enemiesOnMap", 0) <= 2 && !towers_.empty() && now - lastWave_ > 3) {
      lastWave_ = now;
      return {"wave"};
    }
    return {};
  }

 private:
  // Opens a tower's panel, presses one of its buttons and closes the panel with its close button: a
  // second tap on the tower could land on the panel itself (its "Sell") when the tower sits under it.
  std::string PanelPress(double now, const TowerSeen& t, const std::string& button) {
    return At(now, t.p, {{0, Fmt("tap", t.p.x, t.p.y)}, {kPanelSeconds, "button " + button}, {2 * kPanelSeconds, "button ButtonClosePanel"}},
              true);
  }

  // The enemy position with the most enemies within r, and that count.
  std::pair<Vec2, int> Crowd(float r) const {
    std::pair<Vec2, int> best{{}, 0};
    for (Vec2 a : enemies_) {
      int n = 0;
      for (Vec2 b : enemies_) n += Vec2::Distance(a, b) <= r;
      if (n > best.second) best = {a, n};
    }
    return best;
  }

  std::string Items(double now, const Json& view) {
    if (enemies_.empty()) return "";
    if (view.value("bombs", 0) > 0) {
      auto [p, n] = Crowd(kBombRadius);
      if (now - lastBomb_ > kItemRetry && (n >= 3 || (n >= 1 && now - lastBomb_ > 20))) {
        lastBomb_ = now;
        return Fmt("buy 7", p.x, p.y);
      }
    }
    if (view.value("isFlight", false)) {
      auto [p, n] = Crowd(kStrikeRadius);
      if (now - lastStrike_ > kItemRetry && (n >= 4 || (n >= 1 && now - lastStrike_ > 30))) {
        lastStrike_ = now;
        return Fmt("buy 8", p.x, p.y);
      }
    }
    return "";
  }

  std::string HellFire(double now) {
    for (const auto& t : towers_) {
      if (t.hellFire < 100 || t.isUpleveling || t.level < 1) continue;
      const KindView* k = Kind(t.kind);
      if (!k || k->dps.empty()) continue;
      const float range = k->range[std::min(static_cast<size_t>(t.level), k->range.size() - 1)];
      int near = 0;
      for (Vec2 e : enemies_) near += Vec2::Distance(e, t.p) <= range;
      if (near >= kHellFireCrowd) return PanelPress(now, t, "ButtonHellFire");
    }
    return "";
  }

  // Heavy hitters shoot the strongest enemy; each tower is set once.
  std::string Targeting(double now) {
    for (const auto& t : towers_) {
      if (t.isUpleveling || targeted_.count(t.name)) continue;
      if (t.kind != "FireCrackerRocket" && t.kind != "FireCrackerLaze" && t.kind != "FireCrackerLightning") continue;
      targeted_.insert(t.name);
      if (t.mode == "TargetStrong") continue;
      return PanelPress(now, t, "ButtonTargetStrong");
    }
    return "";
  }

  // How bunched the enemies of this battle walk: for each radius, the mean number of other enemies
  // within it of an enemy on screen, smoothed over the decisions that saw enemies.
  void LearnCrowds() {
    if (enemies_.size() < 2) return;
    for (auto& [r, mean] : crowd_) {
      float n = 0;
      for (Vec2 a : enemies_)
        for (Vec2 b : enemies_) n += (Vec2::Distance(a, b) <= r) ? 1.0f : 0.0f;
      const float now = n / static_cast<float>(enemies_.size()) - 1;
      mean += kCrowdLearn * (now - mean);
    }
  }
  float CrowdAt(float r) const {
    auto it = crowd_.find(r);
    return it == crowd_.end() ? kCrowdPrior : it->second;
  }

  // Damage per second a kind brings at a level in this battle: its one-target damage, times the
  // enemies a lightning chain or a flame reaches in the crowds seen so far.
  float BattleDps(const KindView& k, size_t level) const {
    if (k.dps.empty()) return 0;
    const size_t l = std::min(level, k.dps.size() - 1);
    float dps = k.dps[l];
    if (!k.chain.empty()) {
      const size_t c = std::min(level, k.chain.size() - 1);
      const float radius = k.chainRadius.empty() ? 1.0f : k.chainRadius[std::min(level, k.chainRadius.size() - 1)];
      dps *= 1 + std::min(static_cast<float>(k.chain[c] - 1), CrowdAt(radius));
    }
    if (k.kind == "FireCrackerBurnFire") dps *= 1 + CrowdAt(kFlameReach);
    return dps;
  }

  // Share of extra time in range a slow of this amount gives the towers around it.
  static float SlowShare(const KindView& k, size_t level) {
    if (k.slow.empty()) return 0;
    return std::min(kMaxSlowShare, k.slow[std::min(level, k.slow.size() - 1)] / kTypicalSpeed);
  }

  // Damage per second of the damage towers whose reach meets a slow of that range at p: what a slow there
  // stretches.
  float DamageAround(Vec2 p, float range) const {
    float sum = 0;
    for (const auto& t : towers_) {
      const KindView* k = Kind(t.kind);
      if (!k || !k->slow.empty() || k->dps.empty()) continue;
      const size_t l = std::min(static_cast<size_t>(t.level), k->range.size() - 1);
      if (Vec2::Distance(t.p, p) < k->range[l] + range) sum += BattleDps(*k, l);
    }
    return sum;
  }

  // One plus the other slow towers near p: slows do not add up on one walker, so each shares the road.
  float SlowsAround(Vec2 p, float range) const {
    float n = 1;
    for (const auto& t : towers_) {
      const KindView* k = Kind(t.kind);
      const float d = Vec2::Distance(t.p, p);
      if (k && !k->slow.empty() && d > 0.05f && d < 2 * range + 0.5f) n += 1;
    }
    return n;
  }

  // What a kind at a level adds at a spot, per road group (damage per second times road length in range).
  std::vector<float> Adds(const KindView& k, size_t level, Spot& s) {
    const size_t l = std::min(level, k.range.size() - 1);
    std::vector<float> v = Coverage(s, k.range[l]);
    const float dps = k.slow.empty() ? BattleDps(k, l) : SlowShare(k, l) * DamageAround(s.p, k.range[l]) / SlowsAround(s.p, k.range[l]);
    for (float& x : v) x *= dps;
    return v;
  }

  // Damage a walker of each road group takes over the towers now standing: the weakest group is where
  // enemies get through.
  std::vector<float> Defence() {
    std::vector<float> d(static_cast<size_t>(groups_), 0.0f);
    for (const auto& t : towers_) {
      const KindView* k = Kind(t.kind);
      if (!k || k->price.empty()) continue;
      const auto add = Adds(*k, static_cast<size_t>(t.level), SpotAt(t.p));
      for (size_t g = 0; g < d.size(); ++g) d[g] += add[g];
    }
    return d;
  }

  // What added defence is worth: much on a weak group, little on a strong one, and most where the
  // enemies of this battle have been seen walking (boats keep to rivers, walkers to land).
  float Worth(const std::vector<float>& defence, const std::vector<float>& added) const {
    float w = 0, seen = 0;
    for (float c : traffic_) seen += c;
    for (size_t g = 0; g < defence.size(); ++g) {
      const float d = defence[g] + kDefenceFloor;
      const float share = g < traffic_.size() ? (traffic_[g] + kTrafficPrior) / (seen + kTrafficPrior * static_cast<float>(traffic_.size())) : 1;
      w += share * static_cast<float>(defence.size()) * added[g] / (d * d);  // squared: the weakest group comes first by far
    }
    return w;
  }

  // Counts the enemies on screen by the road group they walk (the nearest road sample).
  void LearnTraffic() {
    traffic_.resize(static_cast<size_t>(groups_), 0.0f);
    for (Vec2 e : enemies_) {
      float best = 1e9f;
      int group = -1;
      for (const auto& sample : samples_)
        if (float d = Vec2::Distance(e, sample.p); d < best) best = d, group = sample.group;
      if (group >= 0 && best < 0.4f) traffic_[static_cast<size_t>(group)] += 1;
    }
  }

  bool Allowed(const KindView& k) const { return only_.empty() || k.kind == only_; }

  std::string Economy(double now) {
    struct Option {
      float ratio = 0;
      int price = 0;
      const KindView* kind = nullptr;
      Spot* spot = nullptr;              // a new tower
      const TowerSeen* tower = nullptr;  // an upgrade
    };
    const std::vector<float> defence = Defence();
    std::set<std::string> built;
    for (const auto& t : towers_) built.insert(t.kind);
    std::vector<Option> options;
    for (const auto& k : kinds_) {
      if (!Allowed(k) || !Open(k.button) || k.price.empty() || k.price[0] <= 0) continue;
      // A kind not yet on the field is worth a try: what it does here shows only once it stands.
      const float fresh = built.count(k.kind) || !only_.empty() ? 1.0f : kNewKindBonus;
      Option best;
      for (auto& s : spots_) {
        if (!Free(s)) continue;
        float r = fresh * Worth(defence, Adds(k, 0, s)) / static_cast<float>(k.price[0]);
        if (r > best.ratio) best = {r, k.price[0], &k, &s, nullptr};
      }
      if (best.spot) options.push_back(best);
    }
    for (const auto& t : towers_) {
      const KindView* k = Kind(t.kind);
      if (!k || t.isUpleveling || t.level + 1 >= static_cast<int>(k->price.size())) continue;
      if (auto f = restUntil_.find(t.name); f != restUntil_.end() && f->second > now) continue;
      const size_t l = static_cast<size_t>(t.level);
      // A tower being upgraded holds its fire: not while enemies come within its reach.
      const float reach = k->range[std::min(l, k->range.size() - 1)] + kUpgradeQuietMargin;
      if (std::any_of(enemies_.begin(), enemies_.end(), [&](Vec2 e) { return Vec2::Distance(e, t.p) <= reach; })) continue;
      Spot& here = SpotAt(t.p);
      std::vector<float> up = Adds(*k, l + 1, here);
      const std::vector<float> was = Adds(*k, l, here);
      for (size_t g = 0; g < up.size(); ++g) up[g] -= was[g];
      const int price = k->price[l];
      if (price > 0) options.push_back({kUpgradeWeight * Worth(defence, up) / static_cast<float>(price), price, k, nullptr, &t});
    }
    // Every open kind gets one tower as the line grows, at the spot where it adds most: a good player
    // tries each tool the battle offers.
    if (only_.empty() && towers_.size() >= kTryKindsFrom + 3 * tried_.size()) {
      for (const auto& o : options)
        if (o.spot && !built.count(o.kind->kind) && !tried_.count(o.kind->kind)) {
          if (o.price > money_) return "";  // saving for it
          tried_.insert(o.kind->kind);
          return Buy(now, *o.kind, *o.spot);
        }
    }
    if (options.empty()) return "";
    float best = 0;
    for (const auto& o : options) best = std::max(best, o.ratio);
    if (best <= 0) {
      // Nothing adds damage yet (a slow-only player before its first tower): the widest free spot.
      for (const auto& o : options)
        if (o.spot && o.price <= money_) return Buy(now, *o.kind, *BestSpot(o.kind->range[0]));
      return "";
    }
    // The best affordable option close to the best of all; otherwise save for the best.
    const Option* pick = nullptr;
    for (const auto& o : options)
      if (o.price <= money_ && o.ratio >= kSaveFor * best && (!pick || o.ratio > pick->ratio)) pick = &o;
    if (!pick) return "";
    if (pick->spot) return Buy(now, *pick->kind, *pick->spot);
    lastUpgrade_ = {pick->tower->name, pick->tower->level, now};
    return PanelPress(now, *pick->tower, "ButtonUpgrade");
  }

  // An upgrade that did not start (the panel was out of reach) rests that tower for a while.
  void CheckLastUpgrade(double now) {
    if (lastUpgrade_.name.empty()) return;
    for (const auto& t : towers_)
      if (t.name == lastUpgrade_.name && !t.isUpleveling && t.level == lastUpgrade_.level) restUntil_[t.name] = now + 30;
    lastUpgrade_ = {};
  }

  // The candidate spot nearest a point (a tower stands on one), for its cached coverage.
  Spot& SpotAt(Vec2 p) {
    Spot* best = nullptr;
    float d = 1e9f;
    for (auto& s : spots_)
      if (float dd = Vec2::Distance(s.p, p); dd < d) d = dd, best = &s;
    if (best && d < 0.2f) return *best;
    for (auto& s : extra_)
      if (Vec2::Distance(s.p, p) < 0.01f) return s;
    extra_.push_back({p});
    return extra_.back();
  }

  std::deque<Spot> extra_;
  std::vector<Vec2> enemies_;
  std::set<std::string> targeted_;
  struct Upgrade {
    std::string name;
    int level = 0;
    double at = 0;
  } lastUpgrade_;
  std::map<std::string, double> restUntil_;
  std::string only_;
  std::set<std::string> tried_;   // kinds given their first tower by the trying rule
  std::vector<float> traffic_;    // enemies seen per road group, one count per decision that saw them
  std::map<float, float> crowd_;  // radius -> others near an enemy, as seen in this battle
  double lastBomb_ = 0, lastStrike_ = 0, lastWave_ = -10;
};

}  // namespace

const std::vector<std::string>& BotNames() {
  static const std::vector<std::string> names{"reference", "idle", "only:KIND"};
  return names;
}

bool IsBotName(const std::string& name) {
  return name == "reference" || name == "idle" || (name.size() > 5 && name.compare(0, 5, "only:") == 0);
}

std::string OnlyKind(const std::string& name, const TowerData& towers) {
  if (name.size() <= 5 || name.compare(0, 5, "only:") != 0) return "";
  auto same = [](std::string a, std::string b) {
    auto low = [](std::string& x) { for (char& c : x) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    low(a), low(b);
    return a == b;
  };
  const std::string want = name.substr(5);
  for (const std::string& kind : towers.buyButtons) {
    const TowerKindData* d = towers.Find(kind);
    if (!d) continue;
    if (same(want, d->kind) || same(want, d->name) || same("FireCracker" + want, d->kind)) return d->kind;
  }
  return "";
}

std::unique_ptr<Bot> MakeBot(const std::string& name, const TowerData& towers) {
  if (name == "reference") return std::make_unique<ReferenceBot>(towers);
  if (name == "idle") return std::make_unique<IdleBot>(towers);
  if (std::string kind = OnlyKind(name, towers); !kind.empty()) return std::make_unique<ReferenceBot>(towers, kind);
  return nullptr;
}

}  // namespace bm
