// House cards, the bonus card with its rewards and block, the sequel's pop-up, links and the configuration file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "battle_ui/button_game.h"
#include "battle_ui/screen_fixture.h"
#include "engine/prefs.h"
#include "scenes/service_objects.h"
#include "services/ad_korvi.h"
#include "services/ad_mob_class.h"
#include "services/button_brakmoor2.h"
#include "services/links.h"
#include "services/service_overlay.h"
#include "services_fixture.h"

namespace bm {
namespace {

// The battle screen from data/layout.json with the service objects of the assembled scene.
struct ServiceScreen {
  // Members are built in declaration order and destroyed in reverse, so the local services exist
  // before the screen and outlive it; keep this member first.
  test::LocalServices services;
  test::Screen s;
  explicit ServiceScreen(bool houseCards = true) : services(houseCards) {
    // The service objects join the engine the screen already owns, and the one step takes them
    // through a frame before a test touches the overlay.
    BuildServiceObjects(s.engine);
    s.driver.Step();
  }
  ServiceOverlay& overlay() { return *ServiceOverlay::instan; }
  // The panel's action for a button of that name (the end panel names its buttons when it shows).
  void PressPanel(const std::string& name) {
    // An object that is neither on the screen nor named yet is made on the spot, so an action can
    // be driven by its name alone, without a tap position or an open panel.
    SceneObject* o = s.screen.Get(name);
    if (!o) o = s.engine.CreateObject(name);
    s.screen.buttonGame->ActOnPanelHit(*o);
  }
};

// The two counters differ on purpose: the one in AdMobClass counts requests and reaches 2, the
// provider's counts cards put up and stays at 1, because the second request comes while the first
// card is still showing.
TEST(HouseCards, TwoRequestsCloseTogetherShowOneCardAndItsCloseLoadsTheNext) {
  ServiceScreen t;
  AdMobClass& ads = *AdMobClass::instan;
  ads.ShowFullBanner();
  ads.ShowFullBanner();
  EXPECT_EQ(t.services.adverts().shownCount(), 1);
  EXPECT_EQ(ads.shownCount, 2);
  EXPECT_TRUE(t.overlay().houseCard->activeSelf());
  // The card on show has used up the loaded advert; closing it below makes IsLoaded true again,
  // ready for the next request.
  EXPECT_FALSE(t.services.adverts().IsLoaded());

  // The card takes the tap, wherever it lands: the pause button under it is not pressed.
  t.s.driver.Tap(t.s.PixelOf(t.s.screen.buttonPause));
  t.s.driver.Step();
  EXPECT_FALSE(t.overlay().houseCard->activeSelf());
  // A tap that reached the pause button would have set the time scale to 0, as it does in the next
  // test.
  EXPECT_EQ(t.s.engine.time.timeScale, 1);
  EXPECT_TRUE(Log::Contains("Full-screen advert closed"));
  EXPECT_TRUE(t.services.adverts().IsLoaded());

  ads.ShowFullBanner();  // the Back key closes it too
  EXPECT_TRUE(t.overlay().houseCard->activeSelf());
  t.s.driver.Back();
  t.s.driver.Step();
  EXPECT_FALSE(t.overlay().houseCard->activeSelf());
  // Three requests gave two cards: the pair at the start shared one, and the request after the
  // close got its own.
  EXPECT_EQ(t.services.adverts().shownCount(), 2);
}

// The wait has to run on real time, since the game's own time scale is 0 for as long as the pause
// lasts.
TEST(HouseCards, ATappedPauseLeftAloneForEightRealSecondsShowsOne) {
  ServiceScreen t;
  t.s.driver.Tap(t.s.PixelOf(t.s.screen.buttonPause));  // the press that pauses is no touch of the paused screen
  ASSERT_EQ(t.s.engine.time.timeScale, 0);
  // 7.8 seconds stay just short of the eight, and the further 0.4 make 8.2, just past them; the
  // margin of 0.2 on both sides absorbs the frames around the tap.
  t.s.driver.RunSeconds(7.8f);
  EXPECT_FALSE(t.overlay().houseCard->activeSelf());
  t.s.driver.RunSeconds(0.4f);
  EXPECT_TRUE(t.overlay().houseCard->activeSelf());
}

TEST(HouseCards, TurnedOffInTheDataNoCardShowsButTheRequestsStillCount) {
  // With false the request is still counted and logged by AdMobClass, but the provider puts up no
  // card, so its own count stays at 0.
  ServiceScreen t(false);
  AdMobClass::instan->ShowFullBanner();
  EXPECT_EQ(AdMobClass::instan->shownCount, 1);
  EXPECT_TRUE(Log::Contains("ShowFullBanner"));
  EXPECT_FALSE(t.overlay().Modal());
  EXPECT_EQ(t.services.adverts().shownCount(), 0);
}

TEST(HouseCards, TheSequelOfferOpensItsPage) {
  ServiceScreen t;
  AdMobClass::instan->ShowFullBanner();
  EXPECT_EQ(t.overlay().houseTitle->text, "Brakmoor 2");
  EXPECT_TRUE(t.overlay().Press("HouseCardSequel"));
  // Comparing the whole list also fails if the page is opened twice or another address is opened
  // with it.
  EXPECT_EQ(t.services.os->opened, std::vector<std::string>{ServiceSettings().sequelPage});
  EXPECT_FALSE(t.overlay().Modal());
}

// ---------------------------------------------------------------- rewarded video

TEST(BonusCard, OnlyAFinishedVideoPaysOnceAndBlocksOffersForEightySixSeconds) {
  // One outcome of the video: what it pays, whether it starts the block on further offers, and the
  // log line it must leave.
  struct Case {
    VideoResult result;
    int moneyGained;
    bool blocked;
    const char* line;
  };
  for (const Case& c : {Case{VideoResult::Finished, 268, true, "Video completed. User rewarded credits."},
                        Case{VideoResult::Skipped, 0, false, "Video was skipped."},
                        Case{VideoResult::Failed, 0, false, "Video failed to show."}}) {
    SCOPED_TRACE(c.line);
    // A new screen for each outcome, so that neither the money nor a block carries over from the
    // case before.
    ServiceScreen t;
    const int money = t.s.gc->money;
    t.PressPanel("Button_GetMoney");
    EXPECT_TRUE(Log::Contains("Load duoc -> Show"));
    EXPECT_EQ(t.overlay().bonusTitle->text, "Bonus: +268$");
    // Answer delivers the result directly, without pressing BonusWatch or waiting for the
    // countdown; the next test covers that path.
    t.services.video().Answer(c.result);
    t.s.driver.Step();
    EXPECT_EQ(t.s.gc->money, money + c.moneyGained);
    EXPECT_TRUE(Log::Contains(c.line));
    EXPECT_FALSE(t.overlay().Modal());
    // isLoadVideo doubles as the block: it turns false after a finished video and stays true after
    // a skipped or failed one.
    EXPECT_EQ(AdKorvi::instan->isLoadVideo(), !c.blocked);
    // Skipped and failed videos end here; what follows checks the block, which only the finished
    // one starts.
    if (!c.blocked) continue;
    // Emptying the captured log ties the refusal line checked below to the press that follows.
    Log::ClearCapture();
    t.PressPanel("Button_GetHealth");  // blocked: no card, no reward
    EXPECT_TRUE(Log::Contains("Chua Load Duoc video"));
    EXPECT_FALSE(t.overlay().Modal());
    // 85.8 seconds end just before the block of 86 runs out, and 0.4 more bring it to 86.2, just
    // after.
    t.s.driver.RunSeconds(85.8f);
    EXPECT_FALSE(AdKorvi::instan->isLoadVideo());
    t.s.driver.RunSeconds(0.4f);
    EXPECT_TRUE(AdKorvi::instan->isLoadVideo());
    // The sum is measured from the money held before the offer, so a second payment at any point
    // since, even during the long wait, would show.
    EXPECT_EQ(t.s.gc->money, money + 268);  // paid once
  }
}

// The count starts at 3. The test runs 1.5 seconds, closes the card or leaves it, then runs 2
// more: 3.5 in all, enough to finish a count left alone.
TEST(BonusCard, WatchRunsARealTimeCountdownEvenWhilePausedAndClosingEarlySkips) {
  for (bool watchToTheEnd : {true, false}) {
    SCOPED_TRACE(watchToTheEnd ? "watched" : "closed early");
    ServiceScreen t;
    t.s.screen.buttonGame->ButtonSetting();  // the offer sits on the paused settings panel
    // The countdown is only proved to use real time if the game really stands still, hence the
    // assert.
    ASSERT_EQ(t.s.engine.time.timeScale, 0);
    const int health = t.s.gc->helth;
    t.PressPanel("Button_GetHealth");
    ASSERT_TRUE(t.overlay().Press("BonusWatch"));
    EXPECT_EQ(t.overlay().bonusCount->text, "3");
    t.s.driver.RunSeconds(1.5f);
    if (!watchToTheEnd) {
      ASSERT_TRUE(t.overlay().Press("BonusClose"));
    }
    t.s.driver.RunSeconds(2);
    // Watching to the end gives 4 health and starts the block on offers; closing halfway gives
    // nothing and leaves the next offer available.
    EXPECT_EQ(t.s.gc->helth, health + (watchToTheEnd ? 4 : 0));
    EXPECT_FALSE(t.overlay().Modal());
    EXPECT_EQ(AdKorvi::instan->isLoadVideo(), !watchToTheEnd);
  }
}

// ---------------------------------------------------------------- sequel and links

struct Popup {
  // Declared first, so the services are in place before the engine and the buttons are made, and
  // go last.
  test::LocalServices services;
  Engine engine;
  // The driver is built from the engine, which therefore has to stay above it.
  HeadlessDriver driver{engine, 0.02f};
  // These point at components the engine created; the fixture never deletes them, and they are of
  // use only while the engine lives.
  ButtonBrakmoor2 *icon, *yes, *no;
  SceneObject* popup;
  Popup() {
    popup = engine.CreateObject("YesNoDownLoad");
    yes = engine.CreateObject("DownloadBrakmoor2", popup)->AddComponent<ButtonBrakmoor2>();
    // The type set here decides what OnTap does; the icon further down keeps the default one.
    yes->type = typeBBrakmoor2::clickYes;
    no = engine.CreateObject("OffThisPobup", popup)->AddComponent<ButtonBrakmoor2>();
    no->type = typeBBrakmoor2::clickNo;
    // The pop-up is switched off only after both of its buttons are in it. The icon is made
    // outside it and so stays active.
    popup->SetActive(false);
    icon = engine.CreateObject("ClickIcon")->AddComponent<ButtonBrakmoor2>();
    icon->obj_YesNoDownLoad = popup;
    driver.Step();
  }
};

TEST(SequelButton, WithoutTheSequelTheIconOffersItsPageYesOpensItNoOnlyCloses) {
  for (bool sayYes : {true, false}) {
    Popup p;
    p.icon->OnTap();
    ASSERT_TRUE(p.popup->activeSelf());
    (sayYes ? p.yes : p.no)->OnTap();
    EXPECT_FALSE(p.popup->activeSelf());
    // Both answers close the pop-up; only yes leaves an address in the list, and exactly one.
    EXPECT_EQ(p.services.os->opened, sayYes ? std::vector<std::string>{ServiceSettings().sequelPage} : std::vector<std::string>{});
  }
  Popup installed;
  // Once the sequel's package is among the installed ones, a tap on the icon no longer brings up
  // the offer.
  installed.services.os->installed = {ServiceSettings().sequelPackage};
  installed.icon->OnTap();
  EXPECT_FALSE(installed.popup->activeSelf());
}

TEST(Links, OnlyConfiguredHttpsPagesOpenAndEachOpenIsLogged) {
  test::LocalServices s;
  struct Case {
    std::string url;
    const char* line;
  };
  // The first two addresses fail on their scheme, the third is https but no configured page, and
  // the last is configured and opens.
  for (const Case& c : {Case{"http://store.brakmoor.example/app/games.brakmoor.td", "not an https address"},
                        Case{"file:///etc/passwd", "not an https address"},
                        Case{"https://elsewhere.example/phish", "not a page of the configuration"},
                        Case{ServiceSettings().developerPage, "Open https://"}}) {
    SCOPED_TRACE(c.url);
    Log::ClearCapture();
    // The list is emptied for each case, so that the comparison of the return value with it speaks
    // of this address alone.
    s.os->opened.clear();
    const bool opened = OpenLink(c.url);
    EXPECT_TRUE(Log::Contains(c.line));
    EXPECT_EQ(opened, !s.os->opened.empty());
    EXPECT_EQ(opened, c.url == ServiceSettings().developerPage);
  }
}

// Addresses that look like https pages but are not plain ones: refused by the configuration reader
// and, if configured anyway, by the one door that opens pages.
TEST(Links, OnlyPlainHttpsAddressesAreConfiguredOrOpened) {
  test::LocalServices s;
  const std::string kConfig = test::LocalServices::Read(DefaultDataDir() + "/config.json");
  // Taken before the loop replaces the settings, so the search in the file's text finds the
  // original address in each round.
  const std::string page = ServiceSettings().developerPage;
  // plain tells whether both the reader and OpenLink must accept the address. The literal of the
  // right-to-left case is split because a hex escape would otherwise swallow the first e of
  // exe.txt.
  struct Case {
    const char* name;
    std::string url;
    bool plain;
  } cases[] = {
      {"the configured page", page, true},
      {"a path, a query and a fragment", "https://maker.example/games?id=7#top", true},
      {"a non-ASCII host", "https://brakm\xc3\xb6or.example/", false},
      {"a look-alike host (Cyrillic a)", "https://m\xd0\xb0ker.example/", false},
      {"a no-break space", "https://maker.example/\xc2\xa0x", false},
      {"a line separator", "https://maker.example/\xe2\x80\xa8", false},
      {"a right-to-left override", "https://maker.example/\xe2\x80\xae" "exe.txt", false},
      {"a backslash in the host", "https://evil.example\\.good.example/", false},
      {"a backslash in the path", "https://maker.example/a\\b", false},
      {"a user before the host", "https://user@maker.example/", false},
      {"a port", "https://maker.example:8443/", false},
      {"an empty label", "https://maker..example/", false},
      {"a hyphen at a label's end", "https://maker-.example/", false},
      {"a control character", "https://maker.example/\x7f", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = kConfig;
    // The quotes belong to the search, so only the complete JSON string matches; the replacement
    // below counts them with the + 2.
    const size_t at = text.find("\"" + page + "\"");
    ASSERT_NE(at, std::string::npos);
    // dump() quotes and escapes the address, so a backslash arrives at the reader as part of the
    // address and not as broken JSON.
    text.replace(at, page.size() + 2, nlohmann::json(c.url).dump());
    std::string error;
    auto cfg = ParseServiceConfig(text, "config", error);
    EXPECT_EQ(cfg.has_value(), c.plain) << error;
    if (!c.plain) {
      EXPECT_NE(error.find("config: /links/developerPage: "), std::string::npos) << error;
    }

    // Setting the address directly goes round the reader. It then is a configured page, so only
    // the check inside OpenLink can still refuse it.
    ServiceConfig forced = ServiceSettings();
    forced.developerPage = c.url;
    SetServiceSettings(forced);
    s.os->opened.clear();
    EXPECT_EQ(OpenLink(c.url), c.plain);
    EXPECT_EQ(s.os->opened.size(), c.plain ? 1u : 0u);
  }
}

TEST(Links, RateAndTheSocialPageOpenTheirConfiguredWebPages) {
  ServiceScreen t;
  t.PressPanel("Rate Game");
  t.PressPanel("FaceBook");
  t.services.os->network = false;
  t.PressPanel("ButtonLeaderBoard");  // no network: only the flash and the sound
  EXPECT_FALSE(t.overlay().Modal());
  // The list holds the pages in the order of the presses, and the leaderboard press added none.
  // The extra parentheses keep the comma between the braces from splitting the macro's arguments.
  EXPECT_EQ(t.services.os->opened, (std::vector<std::string>{ServiceSettings().RatePage(), ServiceSettings().socialPageWeb}));
}

// Providers that fail at every call: the game logs each failure and plays on.
struct BrokenOs : HeadlessOs {
  bool OpenUrl(const std::string&) override { throw std::runtime_error("no opener"); }
  bool IsNetworkReachable() override { throw std::runtime_error("no network stack"); }
};
struct BrokenAdverts : LocalInterstitial {
  // Only Show is replaced; Load still comes from LocalInterstitial, so an advert can be loaded
  // before showing it fails.
  void Show() override { throw std::runtime_error("advert provider down"); }
};
struct BrokenVideo : LocalVideo {
  // It throws without calling the callback, so the game never gets a VideoResult for this request.
  void Show(std::function<void(VideoResult)>) override { throw std::runtime_error("video provider down"); }
};

TEST(ServiceFailures, AFailingProviderIsLoggedAndIgnored) {
  ServiceScreen t;
  // The providers are swapped after the service objects were built, so the game has to fetch them
  // from Services() at each use for this test to reach the broken ones.
  ServicePlatform& p = Services();
  p.os = std::make_unique<BrokenOs>();
  p.interstitial = std::make_unique<BrokenAdverts>();
  // Loaded first, so that the request below gets as far as Show, where the exception is thrown.
  p.interstitial->Load("x");
  p.video = std::make_unique<BrokenVideo>();
  p.video->Initialize("x", true);  // a provider that started and then fails
  AdMobClass::instan->ShowFullBanner();
  t.PressPanel("Button_GetMoney");
  t.PressPanel("Rate Game");
  t.PressPanel("ButtonLeaderBoard");
  t.s.driver.Steps(2);
  // One line for each of the four calls above, ending in the text of the exception that was
  // thrown.
  for (const char* line : {"Showing an advert failed: advert provider down", "Showing a video failed: video provider down",
                           "failed: no opener", "The network check failed: no network stack"})
    EXPECT_TRUE(Log::Contains(line)) << line;
  EXPECT_FALSE(t.overlay().Modal());
  EXPECT_EQ(t.s.engine.time.timeScale, 1);
}

TEST(ServiceConfigFile, BrokenFilesAreRefusedWithTheFileThePointerAndTheReason) {
  test::LocalServices s;
  const std::string good = test::LocalServices::Read(DefaultDataDir() + "/config.json");
  // Gives a copy of the shipped file with the first match of from replaced. A text that isn't
  // found fails the test, so a change to config.json has to be followed in the cases below.
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) t.replace(at, from.size(), to);
    return t;
  };
  struct Case {
    std::string text, expected;
  };
  for (const Case& c : {Case{"{", ": (root): not JSON"},
                        Case{edited("\"https://store.brakmoor.example/developer", "\"http://store.brakmoor.example/developer"),
                             ": /links/developerPage: must be an https:// address"},
                        Case{edited("\"siblingPage\"", "\"siblingPages\""), ": /links/siblingPages: unknown key"},
                        Case{edited("\"houseCards\": false", "\"houseCards\": \"yes\""), ": /adverts/houseCards: expected true or false"},
                        Case{edited("\"https://social.brakmoor.example/brakmoorgames\"", "\"https://social.brakmoor.example/a b\""),
                             ": /links/socialPageWeb: spaces and control characters are not allowed"}}) {
    SCOPED_TRACE(c.expected);
    const std::string path = (s.dir / "config.json").string();
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is loaded.
    std::ofstream(path, std::ios::trunc) << c.text;
    std::string error;
    EXPECT_FALSE(LoadServiceConfig(path, error));
    // rfind with position 0 tests for a prefix: the message has to begin with the path, followed
    // by the JSON pointer and the reason.
    EXPECT_EQ(error.rfind(path + c.expected, 0), 0u) << error;
  }
  std::string error;
  auto ok = LoadServiceConfig(DefaultDataDir() + "/config.json", error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ok->AllowedLinks().size(), 5u);
  // 22 is the last map with an achievement; for 23 the result is an empty id, not an error.
  EXPECT_EQ(ok->MapAchievementId(22), "achievement_welcome_to_map_22");
  EXPECT_EQ(ok->MapAchievementId(23), "");
}

}  // namespace
}  // namespace bm
