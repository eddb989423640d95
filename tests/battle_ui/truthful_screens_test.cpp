// The battle screen says what state the battle is in: the paused banner, the end-and-pause panel's
// title, its empty star places on a win, no rewards offered for a battle already decided, and the
// bonus notes readable on the open settings panel.
#include <gtest/gtest.h>

#include <string>

#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/tutorial.h"
#include "battle_ui/screen_fixture.h"
#include "engine/presentation.h"
#include "engine/shape_renderer.h"
#include "platform/draw_list.h"
#include "scenes/game_data.h"
#include "scenes/tutorial_scene.h"

namespace bm {
namespace {

using test::Screen;

TEST(TruthfulScreens, ThePausedBannerShowsExactlyWhileThePauseButtonHoldsTheClock) {
  Screen s;
  SceneObject* banner = s.screen.Get("PausedBanner");
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->activeSelf());
  s.TapOn("ButtonPause");
  s.driver.Step();
  EXPECT_EQ(s.engine.time.timeScale, 0);
  EXPECT_TRUE(banner->activeSelf());
  s.TapOn("ButtonPause");
  s.driver.Step();
  EXPECT_FALSE(banner->activeSelf());

  s.TapOn("ButtonSetting");  // the settings panel stops the clock too, and says so itself
  s.driver.Step();
  EXPECT_EQ(s.engine.time.timeScale, 0);
  EXPECT_FALSE(banner->activeSelf());
}

TEST(TruthfulScreens, TheEndAndPausePanelCarriesItsTitleStarPlacesAndOnlyRewardsItCanGive) {
  struct Case {
    const char* what;
    int health;  // left at the end; -1: no end, the settings panel
    std::string title;
    bool rewards, starPlaces;
    int stars;
  };
  const Case cases[] = {
      {"a two-star win", 25, "Victory", false, true, 2},
      {"a three-star win", 30, "Victory", false, true, 3},
      {"a loss", 0, "Defeat", false, false, 0},
      {"the settings panel", -1, "Settings", true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s;
    GameController* gc = s.gc;
    gc->timeEndGame = 0.1f;
    if (c.health < 0) {
      s.screen.buttonGame->ButtonSetting();
    } else if (c.health == 0) {
      gc->AddHelth(-gc->helth);
    } else {
      gc->AddHelth(c.health - gc->helth);
      gc->YouWin();
    }
    s.driver.RunSeconds(9);  // the end delay, the panel's 3 s and every star
    SceneObject* panel = s.screen.youLose;
    ASSERT_TRUE(panel->activeSelf());
    EXPECT_EQ(s.screen.Get("PanelTitle")->GetComponent<TextLabel>()->text, c.title);
    EXPECT_EQ(s.screen.Get("Rewards")->activeSelf(), c.rewards);
    EXPECT_EQ(s.screen.Get("StarSlots")->activeSelf(), c.starPlaces);
    int stars = 0;
    for (int i = 0; i < 3; ++i) stars += s.screen.Get("Star" + std::to_string(i))->activeSelf() ? 1 : 0;
    EXPECT_EQ(stars, c.stars);
    GameController::isEndGame = false;
  }
}

// The world rectangle a flat picture or shape covers (unturned, as the panel's are).
struct Box {
  Vec2 lo, hi;
  bool Overlaps(const Box& o) const { return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y; }
  bool Holds(const Box& o) const { return lo.x <= o.lo.x && o.hi.x <= hi.x && lo.y <= o.lo.y && o.hi.y <= hi.y; }
};
Box BoxOf(const DrawItem& item) {
  Vec2 size = item.kind == DrawItem::Kind::Sprite ? item.sprite().size : item.shape().size;
  Vec2 half{size.x * item.scale.x * 0.5f, size.y * item.scale.y * 0.5f};
  return {{item.position.x - half.x, item.position.y - half.y}, {item.position.x + half.x, item.position.y + half.y}};
}
bool Under(const SceneObject* o, const SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

TEST(TruthfulScreens, TheBonusNotesLieOnTheOpenSettingsPanelAboveItsPictures) {
  Screen s;
  BuildTutorial(s.engine, s.screen, MapData{});
  s.driver.Step();
  s.screen.buttonGame->ButtonSetting();
  s.driver.Step();
  SceneObject* board = s.screen.Get("Board");
  ASSERT_NE(board, nullptr);
  for (TypeNote type : {TypeNote::noteGetMoney, TypeNote::noteGetHelth}) {
    SCOPED_TRACE(static_cast<int>(type));
    TutorialVideo::instan->DisplayNote(type);
    DrawList list;
    list.Collect(s.engine);
    const DrawItem* plate = nullptr;
    const DrawItem* back = nullptr;
    for (const DrawItem& item : list.items()) {
      const SceneObject& o = item.component->object();
      if (item.kind == DrawItem::Kind::Shape && o.name.rfind("NoteGet", 0) == 0) plate = &item;
      if (&o == board && item.kind != DrawItem::Kind::Text) back = &item;
    }
    ASSERT_TRUE(plate && back);
    EXPECT_TRUE(BoxOf(*back).Holds(BoxOf(*plate))) << "the note lies on the panel";
    for (const DrawItem& item : list.items()) {
      if (&item == plate || !Under(&item.component->object(), board) || item.kind == DrawItem::Kind::Text) continue;
      if (BoxOf(item).Overlaps(BoxOf(*plate))) {
        EXPECT_LT(item.sortingOrder, plate->sortingOrder) << item.component->object().name << " hides the note";
      }
    }
  }
  TutorialVideo::instan->OffAllNote();
}

}  // namespace
}  // namespace bm
