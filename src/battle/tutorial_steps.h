// TypeTutorial: the lesson steps towers and the panel report to the first map's tutorial, owned below both.
#pragma once

namespace bm {

// Lesson notifications sent by the towers and the panel.
enum class TypeTutorial { ChoseFirecracker = 0, Update = 1, Updated = 2, Hellfire = 3, Hellfired = 4, Chosetarget = 5, Chosetargeted = 6 };

}  // namespace bm
