// Lifecycle steps of components: awake, start, per-frame, hide/show, destruction at the end of the frame.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/singleton.h"
#include "test_components.h"

namespace bm {
namespace {

using test::Journal;
using test::Recorder;

struct LifecycleTest : ::testing::Test {
  Journal journal;  // outlives the engine, whose teardown still records
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  Recorder* Make(const std::string& label, SceneObject* parent = nullptr) {
    return engine.CreateObject(label, parent)->AddComponent<Recorder>(&journal, label);
  }
};

TEST_F(LifecycleTest, StartRunsOnceBeforeTheFirstFrameStep) {
  Recorder* a = Make("a");
  EXPECT_EQ(journal, (Journal{"a:awake", "a:enable"}));
  driver.Steps(3);
  EXPECT_EQ(a->Count("start"), 1);
  EXPECT_EQ(a->Count("update"), 3);
  EXPECT_EQ(journal[2], "a:start");
  EXPECT_EQ(journal[3], "a:update");
}

TEST_F(LifecycleTest, HiddenObjectsSkipStepsAndStartWaitsForFirstShow) {
  SceneObject* parent = engine.CreateObject("parent");
  Recorder* child = Make("child", parent);
  parent->SetActive(false);
  EXPECT_FALSE(child->object().activeInHierarchy());
  EXPECT_TRUE(child->object().activeSelf());
  driver.Steps(2);
  EXPECT_EQ(child->Count("update"), 0);
  EXPECT_EQ(child->Count("disable"), 1);

  // Created hidden: no awake until first shown.
  SceneObject* hidden = engine.CreateObject("hidden");
  hidden->SetActive(false);
  Recorder* late = hidden->AddComponent<Recorder>(&journal, "late");
  driver.Step();
  EXPECT_EQ(late->Count("awake"), 0);

  parent->SetActive(true);
  hidden->SetActive(true);
  driver.Steps(2);
  EXPECT_EQ(child->Count("start"), 1);
  EXPECT_EQ(child->Count("update"), 2);  // hidden before its first frame, then two frames shown
  EXPECT_EQ(late->Count("awake"), 1);
  EXPECT_EQ(late->Count("start"), 1);
  EXPECT_EQ(late->Count("update"), 2);
}

TEST_F(LifecycleTest, ObjectShownDuringAFrameStepsFromTheNextFrame) {
  struct Shower : Component {
    SceneObject* target = nullptr;
    void Update() override {
      if (target) target->SetActive(true);
      target = nullptr;
    }
  };
  Recorder* r = Make("r");
  r->object().SetActive(false);
  driver.Step();
  auto* shower = engine.CreateObject("shower")->AddComponent<Shower>();
  shower->target = &r->object();
  driver.Step();  // shower starts and shows r in its update
  EXPECT_EQ(r->Count("update"), 0);
  driver.Step();
  EXPECT_EQ(r->Count("update"), 1);
  EXPECT_EQ(r->Count("start"), 1);
}

TEST_F(LifecycleTest, DestructionHappensAtTheEndOfTheFrame) {
  struct Killer : Component {
    SceneObject* victim = nullptr;
    bool victimAliveAfterDestroy = false;
    void Update() override {
      if (!victim) return;
      engine().Destroy(victim);
      victimAliveAfterDestroy = Ref<SceneObject>(victim).get() != nullptr;
      victim = nullptr;
    }
  };
  SceneObject* parent = engine.CreateObject("victim");
  Recorder* child = Make("child", parent);
  Ref<SceneObject> childRef(&child->object());
  auto* killer = engine.CreateObject("killer")->AddComponent<Killer>();
  killer->victim = parent;
  size_t before = engine.ObjectCount();
  driver.Step();
  EXPECT_TRUE(killer->victimAliveAfterDestroy);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(engine.ObjectCount(), before - 2);
  EXPECT_EQ(test::CountOf(journal, "child:disable"), 1);
  EXPECT_EQ(test::CountOf(journal, "child:destroy"), 1);
  // The child still ran its step in the frame it was marked.
  EXPECT_EQ(test::CountOf(journal, "child:update"), 1);
}

TEST_F(LifecycleTest, FrameOrderIsFixed) {
  struct Phases : Component {
    Journal* j = nullptr;
    void Start() override {
      j->push_back("start");
      Invoke(&Phases::Delayed, 0.0f);
      StartRoutine(Timed());
      StartRoutine(End());
    }
    void Update() override { j->push_back("update"); }
    void Delayed() { j->push_back("delayed"); }
    Routine Timed() {
      co_await WaitOneFrame{};
      j->push_back("routine");
    }
    Routine End() {
      co_await WaitForEndOfFrame{};
      j->push_back("endOfFrame");
    }
    void OnDestroy() override { j->push_back("destroyed"); }
  };
  auto* p = engine.CreateObject("p")->AddComponent<Phases>();
  p->j = &journal;
  engine.SetRenderCallback([this] { journal.push_back("render"); });
  driver.Step();
  EXPECT_EQ(journal, (Journal{"start", "update", "render", "endOfFrame"}));
  journal.clear();
  engine.Destroy(&p->object());
  driver.Step();
  EXPECT_EQ(journal, (Journal{"update", "delayed", "routine", "render", "destroyed"}));
}

TEST_F(LifecycleTest, StepsRunInCreationOrder) {
  for (const char* n : {"c1", "c2", "c3"}) Make(n);
  driver.Step();
  journal.clear();
  engine.roots()[0]->SetActive(false);
  engine.roots()[0]->SetActive(true);  // re-shown: keeps its place, not moved to the end
  driver.Step();
  Journal updates;
  for (auto& e : journal)
    if (e.ends_with(":update")) updates.push_back(e);
  EXPECT_EQ(updates, (Journal{"c1:update", "c2:update", "c3:update"}));
}

TEST_F(LifecycleTest, TemplatesAwakeAfterTheWholeRecipeAndCopiesReuseIt) {
  Journal* j = &journal;
  engine.RegisterTemplate("Tower", [j](SceneObject& root, const nlohmann::json& data) {
    auto* r = root.AddComponent<Recorder>(j, "root");
    (void)r;
    SceneObject* turret = root.engine().CreateObject("Turret", &root);
    turret->SetLocalPosition({0, data.value("turretY", 0.5f), 0});
    j->push_back("recipe-done");
  });
  SceneObject* parent = engine.CreateObject("Towers");
  parent->SetLocalPosition({10, 0, 0});
  nlohmann::json data = {{"turretY", 2.0}};
  SceneObject* t = engine.Instantiate("Tower", {1, 2, 0}, 90, parent, &data);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(journal, (Journal{"recipe-done", "root:awake", "root:enable"}));
  EXPECT_EQ(t->parent(), parent);
  EXPECT_NEAR(t->position().x, 1, 1e-5);
  EXPECT_NEAR(t->angle(), 90, 1e-5);
  EXPECT_NEAR(t->Find("Turret")->position().x, 1 - 2.0f, 1e-5);  // turned 90 degrees

  SceneObject* copy = engine.InstantiateCopy(*t, {5, 5, 0}, 0, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR(copy->Find("Turret")->localPosition().y, 2.0f, 1e-5);
  EXPECT_EQ(engine.Instantiate("Nope"), nullptr);
}

TEST_F(LifecycleTest, ScenesLoadAtTheEndOfTheFrameAndPersistentObjectsSurvive) {
  int built = 0;
  engine.RegisterScene("Menu", [&](Engine& e) {
    ++built;
    e.CreateObject("MenuRoot");
  });
  engine.LoadSceneNow("Menu");
  SceneObject* keeper = engine.CreateObject("Keeper");
  engine.DontDestroyOnLoad(keeper);
  Ref<SceneObject> menuRoot(engine.Find("MenuRoot"));
  ASSERT_TRUE(menuRoot);
  engine.LoadScene("Menu");
  EXPECT_TRUE(menuRoot);  // not before the end of the frame
  driver.Step();
  EXPECT_FALSE(menuRoot);
  EXPECT_EQ(built, 2);
  EXPECT_NE(engine.Find("Keeper"), nullptr);
  EXPECT_NE(engine.Find("MenuRoot"), nullptr);
  engine.LoadScene("Missing");  // refused, nothing happens
  driver.Step();
  EXPECT_EQ(engine.sceneName(), "Menu");
}

struct Manager : Singleton<Manager> {
  void Awake() override {
    if (!ClaimInstan(true)) return;
  }
};

TEST_F(LifecycleTest, SingletonKeepsTheFirstCopy) {
  Manager* first = engine.CreateObject("m1")->AddComponent<Manager>();
  Ref<SceneObject> second(&engine.CreateObject("m2")->AddComponent<Manager>()->object());
  EXPECT_EQ(Manager::instan, first);
  driver.Step();
  EXPECT_FALSE(second);
  EXPECT_EQ(Manager::instan, first);
  engine.Destroy(&first->object());
  driver.Step();
  EXPECT_EQ(Manager::instan, nullptr);
}

TEST_F(LifecycleTest, ApplicationPauseReachesActiveComponents) {
  Recorder* r = Make("r");
  driver.Step();
  engine.SetApplicationPaused(true);
  engine.SetApplicationPaused(false);
  EXPECT_EQ(r->Count("pause"), 1);
  EXPECT_EQ(r->Count("resume"), 1);
}

// Components without a per-frame step stay out of the update list but keep every other step.
struct NoStep : Component {
  int starts = 0, pauses = 0;
  void Start() override { ++starts; }
  void OnApplicationPause(bool) override { ++pauses; }
};
struct InheritsStep : test::Recorder {  // steps through its base's Update
  using Recorder::Recorder;
};

TEST_F(LifecycleTest, OnlyComponentsWithAPerFrameStepJoinTheUpdateList) {
  SceneObject* o = engine.CreateObject("o");
  NoStep* plain = o->AddComponent<NoStep>();
  InheritsStep* inherited = o->AddComponent<InheritsStep>(&journal, "inherited");
  Recorder* direct = Make("direct");
  driver.Steps(2);
  EXPECT_EQ(engine.SteppingComponentCount(), 2u);
  EXPECT_EQ(plain->starts, 1);
  EXPECT_EQ(inherited->Count("update"), 2);
  EXPECT_EQ(direct->Count("update"), 2);

  // Hidden and shown again: the stepping ones come back, in creation order, and still alone.
  o->SetActive(false);
  driver.Step();
  EXPECT_EQ(engine.SteppingComponentCount(), 1u);
  journal.clear();
  o->SetActive(true);
  driver.Step();
  EXPECT_EQ(engine.SteppingComponentCount(), 2u);
  EXPECT_EQ(journal, (Journal{"inherited:enable", "inherited:update", "direct:update"}));

  engine.SetApplicationPaused(true);
  EXPECT_EQ(plain->pauses, 1);
  EXPECT_EQ(inherited->Count("pause"), 1);
}

// A component may step out of the list while it has nothing to do and back in from the next frame,
// in creation order, even when it comes back during a frame's steps.
struct Resting : test::Recorder {
  using Recorder::Recorder;
  Resting* wakes = nullptr;
  void Update() override {
    Recorder::Update();
    if (wakes) wakes->SetStepping(true);
  }
};

TEST_F(LifecycleTest, ComponentsRestOutOfTheUpdateListAndComeBack) {
  Resting* waker = engine.CreateObject("waker")->AddComponent<Resting>(&journal, "waker");
  Resting* rest = engine.CreateObject("rest")->AddComponent<Resting>(&journal, "rest");
  driver.Step();
  rest->SetStepping(false);
  driver.Steps(2);
  EXPECT_EQ(rest->Count("update"), 1);
  EXPECT_EQ(engine.SteppingComponentCount(), 1u);

  waker->wakes = rest;  // woken during the waker's step, before its own turn: it waits for the next frame
  journal.clear();
  driver.Steps(2);
  EXPECT_EQ(journal, (Journal{"waker:update", "waker:update", "rest:update"}));
  EXPECT_EQ(engine.SteppingComponentCount(), 2u);

  // Hidden while resting: showing it again does not bring it back until it asks.
  rest->SetStepping(false);
  rest->object().SetActive(false);
  rest->object().SetActive(true);
  waker->wakes = nullptr;
  driver.Steps(2);
  EXPECT_EQ(rest->Count("update"), 1);  // only the one since the journal was cleared
  EXPECT_EQ(engine.SteppingComponentCount(), 1u);
}

TEST_F(LifecycleTest, TransformsComposeAndReparentingKeepsTheWorldPose) {
  SceneObject* a = engine.CreateObject("a");
  a->SetLocalPosition({1, 1, 0});
  a->SetLocalAngle(90);
  a->SetLocalScale({2, 2, 1});
  SceneObject* b = engine.CreateObject("b", a);
  b->SetLocalPosition({1, 0, 0});
  EXPECT_NEAR(b->position().x, 1, 1e-5);
  EXPECT_NEAR(b->position().y, 3, 1e-5);
  EXPECT_NEAR(b->angle(), 90, 1e-5);
  b->SetParent(nullptr);
  EXPECT_NEAR(b->localPosition().y, 3, 1e-5);
  EXPECT_NEAR(b->localScale().x, 2, 1e-5);
  b->SetParent(a);
  EXPECT_NEAR(b->localPosition().x, 1, 1e-5);
  EXPECT_NEAR(b->localPosition().y, 0, 1e-5);
  EXPECT_EQ(a->GetChild(0), b);
  EXPECT_EQ(a->Find("b"), b);
  EXPECT_EQ(a->GetChild(5), nullptr);
}

// Taking objects out of a long list in any order (the search starts where the last one left) moves
// exactly those objects and keeps the rest in order, under either list.
TEST_F(LifecycleTest, ReparentingInAnyOrderMovesThoseObjectsAndKeepsTheRestInOrder) {
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {7, 6, 5}, {2, 6, 1, 7, 0}, {5, 5, 4}, {3, 0, 3}};
  for (const auto& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    SceneObject* from = engine.CreateObject("from");
    SceneObject* to = engine.CreateObject("to");
    std::vector<SceneObject*> kids;
    for (int i = 0; i < 8; ++i) kids.push_back(engine.CreateObject(std::to_string(i), from));
    std::vector<SceneObject*> stay = kids, moved;
    for (int i : order) {
      // A repeated index moves the same object back and forth between the two lists.
      SceneObject* k = kids[static_cast<size_t>(i)];
      const bool back = k->parent() == to;
      k->SetParent(back ? from : to);
      if (back) {
        std::erase(moved, k);
        stay.push_back(k);
      } else {
        std::erase(stay, k);
        moved.push_back(k);
      }
    }
    ASSERT_EQ(from->ChildCount(), stay.size());
    for (size_t i = 0; i < stay.size(); ++i) EXPECT_EQ(from->GetChild(i), stay[i]) << "left at " << i;
    ASSERT_EQ(to->ChildCount(), moved.size());
    for (size_t i = 0; i < moved.size(); ++i) EXPECT_EQ(to->GetChild(i), moved[i]) << "moved at " << i;
    engine.Destroy(from);
    engine.Destroy(to);
    driver.Step();
  }
}

// World points follow every change of a parent's angle between reads,
// and give exactly what a fresh rotation gives (the turn of each level is kept between reads).
TEST_F(LifecycleTest, WorldPointsFollowAnglesChangedBetweenReads) {
  SceneObject* a = engine.CreateObject("a");
  SceneObject* b = engine.CreateObject("b", a);
  b->SetLocalPosition({1, 0.5f, 0});
  for (float degrees : {30.0f, 30.0f, -30.0f, 0.0f, -0.0f, 217.5f, 90.0f}) {
    SCOPED_TRACE(degrees);
    a->SetLocalAngle(degrees);
    const Vec2 want = Rotate({1, 0.5f}, degrees);
    const Vec3 got = b->position();
    EXPECT_EQ(std::bit_cast<uint32_t>(got.x), std::bit_cast<uint32_t>(want.x));
    EXPECT_EQ(std::bit_cast<uint32_t>(got.y), std::bit_cast<uint32_t>(want.y));
    // And back: the world point of b read as a local point of a is b's own position again.
    const Vec3 back = a->InverseTransformPoint(got);
    const Vec2 wantBack = Rotate(got.xy(), -degrees);
    EXPECT_EQ(std::bit_cast<uint32_t>(back.x), std::bit_cast<uint32_t>(wantBack.x));
    EXPECT_EQ(std::bit_cast<uint32_t>(back.y), std::bit_cast<uint32_t>(wantBack.y));
  }
}

// A world point set under a chain of holders, most of them plain (no offset, turn or scale), gives bit
// for bit the local point of the full sums level by level: signed zeros included, deep chains too.
TEST_F(LifecycleTest, SetPositionUnderPlainHoldersMatchesTheFullSumsBitForBit) {
  auto reference = [](const std::vector<SceneObject*>& rootFirst, Vec3 v) {
    for (const SceneObject* o : rootFirst) {
      const Vec2 p = Rotate({v.x - o->localPosition().x, v.y - o->localPosition().y}, -o->localAngle());
      auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
      v = {div(p.x, o->localScale().x), div(p.y, o->localScale().y), div(v.z - o->localPosition().z, o->localScale().z)};
    }
    return v;
  };
  auto bits = [](Vec3 v) { return std::vector<uint32_t>{std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z)}; };
  const Vec3 points[] = {{0.0f, -0.0f, -0.0f}, {-0.0f, 0.0f, 0.0f}, {-0.0f, -0.0f, 1}, {1.5f, -2.25f, 0}, {-1e-40f, 3e30f, -7}};
  for (int depth : {1, 3, 20}) {
    std::vector<SceneObject*> chain;
    SceneObject* parent = nullptr;
    for (int i = 0; i < depth; ++i) {
      parent = engine.CreateObject("holder", parent);
      chain.push_back(parent);
    }
    if (depth > 1) {  // one level in the middle that turns and moves, one that only has a -0 offset
      chain[static_cast<size_t>(depth / 2)]->SetLocalAngle(30);
      chain[static_cast<size_t>(depth / 2)]->SetLocalPosition({0.5f, -1, 0});
      chain.back()->SetLocalPosition({-0.0f, 0, 0});
    }
    SceneObject* walker = engine.CreateObject("walker", parent);
    for (const Vec3& p : points) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " at " << p.x << "," << p.y << "," << p.z);
      walker->SetPosition(p);
      EXPECT_EQ(bits(walker->localPosition()), bits(reference(chain, p)));
    }
  }
}

TEST_F(LifecycleTest, FindWithTagSeesOnlyActiveObjects) {
  SceneObject* a = engine.CreateObject("a");
  SceneObject* b = engine.CreateObject("b");
  a->SetTag("ToBuy");
  b->SetTag("ToBuy");
  EXPECT_EQ(engine.FindWithTag("ToBuy"), a);
  a->SetActive(false);
  EXPECT_EQ(engine.FindWithTag("ToBuy"), b);
  engine.Destroy(b);
  driver.Step();
  EXPECT_EQ(engine.FindWithTag("ToBuy"), nullptr);
}


// Objects leave their tag lists as they are destroyed: one already dying is not found by the next
// one's OnDestroy, and the rest stay in creation order through retags.
TEST_F(LifecycleTest, TagListsKeepCreationOrderThroughRetagsAndDestruction) {
  struct Looker : Component {
    std::vector<SceneObject*>* seen;
    explicit Looker(std::vector<SceneObject*>* s) : seen(s) {}
    void OnDestroy() override { *seen = engine().FindAllWithTag("Enemy"); }
  };
  std::vector<SceneObject*> seenWhileDying;
  std::vector<SceneObject*> all;
  for (int i = 0; i < 6; ++i) {
    all.push_back(engine.CreateObject("e" + std::to_string(i)));
    all.back()->SetTag("Enemy");
  }
  all[4]->SetTag("Untagged");  // as through a tunnel, and back: it returns to its place
  all[4]->SetTag("Enemy");
  all[3]->AddComponent<Looker>(&seenWhileDying);
  engine.Destroy(all[1]);
  engine.Destroy(all[3]);
  engine.Destroy(all[5]);
  driver.Step();
  EXPECT_EQ(seenWhileDying, (std::vector<SceneObject*>{all[0], all[2], all[4], all[5]}));  // 5 goes next
  EXPECT_EQ(engine.FindAllWithTag("Enemy"), (std::vector<SceneObject*>{all[0], all[2], all[4]}));
  SceneObject* later = engine.CreateObject("later");
  later->SetTag("Enemy");
  all[0]->SetTag("Untagged");
  EXPECT_EQ(engine.FindAllWithTag("Enemy"), (std::vector<SceneObject*>{all[2], all[4], later}));
}
}  // namespace
}  // namespace bm
