// Tests for the tower panel: texts, colours by money and state, rounding, the hell-fire pop and the slides.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/game_controller.h"
#include "battle_ui/menu_button_parameter.h"
#include "battle_ui/screen_fixture.h"
#include "battle_ui/ui_game.h"
#include "engine/log.h"

namespace bm {
namespace {

using test::Screen;

// Each test builds a Screen, changes only the Refresh fields it cares about and passes the result
// through Show, then reads the panel's labels back. The defaults stand for a level 1 MINIGUN that
// is neither upgrading nor burning, so a case that sets one field differs from the plain panel in
// that field alone.
struct Refresh {
  std::string name = "MINIGUN", target = "TargetNearest";
  int sell = 30, upgrade = 100;
  bool upgrading = false;
  int hell = 40;
  bool burning = false;
  int level = 1;
  float damage = 2, damageUp = 3, multi = 2, used = 0;
};

// The call is positional and neighbouring arguments share types (two prices, then several floats),
// so a swapped pair would still compile and show up only as wrong label texts.
void Show(MenuButtonParameter& m, const Refresh& r) {
  m.ParameterFireCracker(r.name, r.target, r.sell, r.upgrade, r.upgrading, r.hell, r.burning, r.level, r.damage,
                         r.damageUp, r.multi, r.used, "Hell Fire");
}

TEST(TowerPanel, WritesTheTowersValues) {
  Screen s;
  MenuButtonParameter& m = *s.screen.menuButtonParameter;
  Show(m, {});
  EXPECT_EQ(m.textName->text, "MINIGUN");
  EXPECT_EQ(m.textPriseSell->text, "Sell 30$");
  EXPECT_EQ(m.textUpgrade->text, "Up Level 100$");
  EXPECT_EQ(m.textHellFire->text, "Hell Fire 40%");
  EXPECT_EQ(m.textSpeedFireNumber->text, "0.26s");
  EXPECT_EQ(m.textSpeedFireNumberUp->text, "0.22s");
  EXPECT_EQ(m.textDamageNumber->text, "2");
  EXPECT_EQ(m.textMultilDamageHellfire->text, "Damage * 2");
  // The picture is one ahead of the tower: level 1 expects level_2.
  EXPECT_EQ(m.obj_Level->GetComponent<SpriteRenderer>()->sprite, "level_2");

  Refresh top;
  // Level 4 counts as the top: the price gives way to "Level Max" and both speed labels show the
  // same value, as there is no next level to compare with.
  top.level = 4;
  top.name = "ROCKET";
  Show(m, top);
  EXPECT_EQ(m.textUpgrade->text, "Level Max");
  EXPECT_EQ(m.textUpgrade->color, m.colorText);
  EXPECT_EQ(m.textSpeedFireNumber->text, "0.8s");
  EXPECT_EQ(m.textSpeedFireNumberUp->text, "0.8s");

  Refresh other;
  other.name = "SLOW";
  // A multiplier of 1 changes nothing, so the label is expected empty rather than "Damage * 1".
  other.multi = 1;
  Show(m, other);
  EXPECT_EQ(m.textSpeedFireNumber->text, "0.05s");
  EXPECT_EQ(m.textSpeedFireNumberUp->text, "0.05s");
  EXPECT_EQ(m.textMultilDamageHellfire->text, "");
}

TEST(TowerPanel, UpgradeColoursFollowMoneyAndState) {
  // With the upgrade at 100, the cases are one short, exactly enough, and enough but blocked by a
  // running upgrade or by hell fire. Only exactly enough with nothing running earns the highlight.
  struct Case {
    int money;
    bool upgrading, burning;
    bool chose;
  } cases[] = {{99, false, false, false}, {100, false, false, true}, {100, true, false, false}, {100, false, true, false}};
  for (const Case& c : cases) {
    Screen s;
    MenuButtonParameter& m = *s.screen.menuButtonParameter;
    s.gc->money = c.money;
    Refresh r;
    r.upgrading = c.upgrading;
    r.burning = c.burning;
    Show(m, r);
    // Lack of money turns only the price label to the refusal colour; the two next-value labels
    // fall back to the plain colour, so at 99 they are compared with colorText.
    const Color want = c.chose ? m.colorTextChose : m.colorText;
    SCOPED_TRACE(c.money);
    // A price the money does not cover wears the refusal colour of the buy cards.
    EXPECT_EQ(m.textUpgrade->color, c.money < 100 ? m.colorTextRefused : want);
    EXPECT_EQ(m.textDamageUpNumber->color, want);
    EXPECT_EQ(m.textSpeedFireNumberUp->color, want);
  }
}

TEST(TowerPanel, NumbersRoundHalfToEvenAndPrintShortest) {
  // 0.125 and 0.375 are exact in binary and therefore true ties: 12.5 goes to the even 12 and 37.5
  // to the even 38. Rounding half up would give 0.13 for the first.
  struct Case {
    float damage;
    const char* shown;
  } cases[] = {{0.125f, "0.12"}, {0.375f, "0.38"}, {2.0f, "2"}, {0.05f, "0.05"}, {12.3456f, "12.35"}, {1.5f, "1.5"}};
  for (const Case& c : cases) EXPECT_EQ(PanelNumber(RoundHalfEven2(c.damage)), c.shown) << c.damage;
}

TEST(TowerPanel, HellFireLineAndTargetLabels) {
  Screen s;
  MenuButtonParameter& m = *s.screen.menuButtonParameter;
  Refresh r;
  r.hell = 99;
  Show(m, r);
  EXPECT_EQ(m.textHellFire->color, m.colorText);
  r.hell = 100;
  Show(m, r);
  EXPECT_EQ(m.textHellFire->color, m.colorTextChose);
  r.burning = true;
  Show(m, r);
  EXPECT_EQ(m.textHellFire->color, m.colorText);

  const std::pair<const char*, TextLabel*> modes[] = {
      {"TargetNearest", m.textTargetNearest}, {"TargetStrong", m.textTargetStrongest}, {"TargetWeak", m.textTargetWeak}};
  // One panel serves all three modes and every label is checked each time, so a highlight left
  // over from the previous mode fails.
  for (const auto& [mode, label] : modes) {
    Refresh t;
    t.target = mode;
    Show(m, t);
    for (const auto& other : modes) EXPECT_EQ(other.second->color, other.second == label ? m.colorTextChose : m.colorText) << mode;
  }
  Refresh none;
  none.target = "targetnearest";
  Show(m, none);
  EXPECT_EQ(m.textTargetNearest->color, m.colorText);
}

TEST(TowerPanel, DamagePopsOncePerHellFireAndTheBarShrinks) {
  Screen s;
  MenuButtonParameter& m = *s.screen.menuButtonParameter;
  SceneObject& number = m.textDamageNumber->object();
  Refresh r;
  r.burning = true;
  r.used = 2.5f;
  Show(m, r);
  EXPECT_FLOAT_EQ(number.localScale().x, 1.12f);  // the pop's first step
  EXPECT_EQ(m.textDamageNumber->color, m.color_TextMuiltilDamage);
  EXPECT_TRUE(m.obj_ScaleHellfire->activeSelf());
  // With 2.5 used, three quarters of the bar's full width must remain.
  EXPECT_FLOAT_EQ(m.obj_ScaleHellfire->localScale().x, 0.75f * m.scaleObjScaleHellfire);
  // Fourteen steps of 0.02 s, or 0.28 s, are enough for the pop to settle back to exactly 1.
  s.driver.Steps(14);
  EXPECT_EQ(number.localScale().x, 1);
  Show(m, r);
  EXPECT_EQ(number.localScale().x, 1);  // same hell fire: no second pop
  // A refresh without hell fire has to come in between, or the panel would take the next burning
  // refresh for the same one.
  r.burning = false;
  Show(m, r);
  EXPECT_FALSE(m.obj_ScaleHellfire->activeSelf());
  r.burning = true;
  Show(m, r);
  EXPECT_FLOAT_EQ(number.localScale().x, 1.12f);  // the next hell fire pops again
}

TEST(TowerPanel, SlidesInAndOutAndStaysOutAfterTheBattle) {
  Screen s;
  MenuButtonParameter& m = *s.screen.menuButtonParameter;
  const Vec3 shown = m.posMenuButtonAppear->position(), hidden = m.posMenuButtonEnable->position();
  Show(m, {});
  s.engine.time.timeScale = 0;  // slides count frames, not game time
  EXPECT_TRUE(s.driver.RunUntil([&] { return Vec3::Distance(m.menuButton->position(), shown) <= kSamePosition; }, 400));
  m.OnOffMenuButton(0);
  // The slide covers speed / 100 units a frame, so a speed of 50 over 3.2 units needs ceil(3.2 /
  // 0.5) = 7 frames. The extra step below leaves slack.
  const int frames = static_cast<int>(std::ceil(Vec3::Distance(shown, hidden) / (m.speedMoveMenuButton / 100)));
  s.driver.Steps(frames + 1);
  EXPECT_EQ(m.menuButton->position(), hidden);

  GameController::isEndGame = true;
  // Emptied here so that the "Off" found below must come from this last Show and not from the
  // earlier slide.
  Log::ClearCapture();
  Show(m, {});
  s.driver.Steps(5);
  EXPECT_TRUE(Log::Contains("Off"));
  EXPECT_EQ(m.menuButton->position(), hidden);
  // The flag is static and outlives this Screen, so leaving it set would carry the ended battle
  // into later tests.
  GameController::isEndGame = false;
}

}  // namespace
}  // namespace bm
