// Small components for engine tests: they record their lifecycle calls into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm::test {

using Journal = std::vector<std::string>;

// Turns each engine callback it overrides into a "label:event" string appended to a journal the
// test owns, so components that share one journal leave a single list in call order. Count and
// CountOf then tally exact matches in that list. The journal is held by pointer and must outlive
// the component, since OnDisable and OnDestroy write to it too.
class Recorder : public Component {
 public:
  Recorder(Journal* journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  void Awake() override { Note("awake"); }
  void OnEnable() override { Note("enable"); }
  void Start() override { Note("start"); }
  void Update() override { Note("update"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void OnTap() override { Note("tap"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "pause" : "resume"); }

  int Count(const std::string& what) const {
    int n = 0;
    // The comparison adds 0 or 1, so label "a" and "tap" count only entries equal to "a:tap".
    for (const auto& e : *journal_) n += e == label_ + ":" + what;
    return n;
  }
  void Note(const std::string& what) { journal_->push_back(label_ + ":" + what); }

 private:
  Journal* journal_;
  std::string label_;
};

inline int CountOf(const Journal& j, const std::string& entry) {
  int n = 0;
  for (const auto& e : j) n += e == entry;
  return n;
}

}  // namespace bm::test
