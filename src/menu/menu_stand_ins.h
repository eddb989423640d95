// Stand-ins for the menu's service buttons and links until the services fill them in: each logs what it would do.
#pragma once

#include <string>

namespace bm {

struct MenuStandIns {
  // The sequel's icon ("ClickIcon"), its download pop-up's "DownloadBrakmoor2" and "OffThisPobup".
  static void ClickIcon();
  static void DownloadBrakmoor2();
  static void OffThisPobup();
  // The screenshot and leaderboard buttons.
  static void TakeScreenShot();
  static void Leaderboard();
  // Store pages: the sibling game's tile "Brakmoor99" and the maker's page behind "Moregame".
  static void OpenSiblingGamePage();
  static void OpenMakerPage();
  // How many times each stand-in ran (tests and the simulator read them).
  static inline int clickIcon = 0, downloadBrakmoor2 = 0, offThisPobup = 0, takeScreenShot = 0, leaderboard = 0,
                    siblingPage = 0, makerPage = 0;
};

}  // namespace bm
