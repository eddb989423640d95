// Stand-ins for the menu's service buttons and links: count and log.
#include "menu/menu_stand_ins.h"

#include "engine/log.h"

namespace bm {

// Each function adds one to its own static counter and writes one log line, with no other effect;
// the counters are not reset here, so they add up over the whole process and a reader should
// compare values before and after.
void MenuStandIns::ClickIcon() {
  ++clickIcon;
  Log::Write("Menu: sequel icon");
}
void MenuStandIns::DownloadBrakmoor2() {
  ++downloadBrakmoor2;
  Log::Write("Menu: sequel download");
}
void MenuStandIns::OffThisPobup() {
  ++offThisPobup;
  Log::Write("Menu: sequel pop-up closed");
}
void MenuStandIns::TakeScreenShot() {
  ++takeScreenShot;
  Log::Write("Menu: screenshot");
}
void MenuStandIns::Leaderboard() {
  ++leaderboard;
  Log::Write("Menu: leaderboard");
}
void MenuStandIns::OpenSiblingGamePage() {
  ++siblingPage;
  Log::Write("Menu: open the sibling game's store page");
}
void MenuStandIns::OpenMakerPage() {
  ++makerPage;
  Log::Write("Menu: open the maker's store page");
}

}  // namespace bm
