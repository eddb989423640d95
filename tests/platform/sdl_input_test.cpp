// Tests for SDL event routing: coordinate conversion, dropped touch-made mouse events, finger ids, keys, pause.
#include "platform/sdl/sdl_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/scene_object.h"

namespace bm {
namespace {

// Checks the path from SDL events to engine input. Positions and key codes are tested as plain
// conversions in tables; the rest goes through a fixture that gives hand-made events to a router,
// runs one engine frame and reads the input state. A press or release shows for one frame, so
// checks must come before the next feed. The router keeps state between feeds, such as held
// buttons, finger slots and the pause flag, so the steps inside a test depend on their order.
TEST(SdlInputConversion, WindowAndFingerPositionsBecomeBottomLeftPixels) {
  const WindowMetrics plain{854, 480, 854, 480};
  const WindowMetrics retina{854, 480, 1708, 960};
  struct Case {
    const char* what;
    bool finger;
    float x, y;
    WindowMetrics m;
    Vec2 expected;
  };
  // Rows count from the bottom and the last one is height - 1, so mouse y 100 of 480 gives 480 - 1
  // - 100 = 379. At double density the position is scaled first: 100 becomes 200, and 960 - 1 -
  // 200 = 759. Fingers come as fractions of the last pixel: 0.5 * 853 = 426.5.
  const Case cases[] = {
      {"mouse top-left", false, 0, 0, plain, {0, 479}},
      {"mouse bottom-right", false, 853, 479, plain, {853, 0}},
      {"mouse middle", false, 427, 100, plain, {427, 379}},
      {"mouse on a double-density screen", false, 427, 100, retina, {854, 759}},
      {"finger top-left", true, 0, 0, plain, {0, 479}},
      {"finger bottom-right", true, 1, 1, plain, {853, 0}},
      {"finger centre", true, 0.5f, 0.5f, plain, {426.5f, 239.5f}},
      {"finger past the edge is clamped", true, 1.02f, -0.01f, plain, {853, 479}},
      {"finger on a double-density screen", true, 1, 0, retina, {1707, 959}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vec2 got = c.finger ? FingerToEnginePixels(c.x, c.y, c.m) : WindowToEnginePixels(c.x, c.y, c.m);
    EXPECT_FLOAT_EQ(got.x, c.expected.x);
    EXPECT_FLOAT_EQ(got.y, c.expected.y);
  }
}

// Keeps the pause calls in order, so a test sees a repeated notice as well as a missing one.
class PauseRecorder : public Component {
 public:
  std::vector<bool> calls;
  void OnApplicationPause(bool paused) override { calls.push_back(paused); }
};

class SdlEventRouterTest : public ::testing::Test {
 protected:
  // Window and pixel sizes are equal here, so an event's x stays as it is and its y becomes 479 -
  // y.
  SdlEventRouterTest() : router(engine) { router.SetMetrics({854, 480, 854, 480}); }

  // A which of SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a touch; the default 0
  // stands for a real mouse.
  static SDL_Event MouseButton(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
  }
  static SDL_Event MouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
  }
  // Position is a fraction of the window from its top-left corner, not pixels; down, motion and up
  // events share this layout.
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event Key(SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
  }
  static SDL_Event Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
  }
  // All the events land in the same engine frame, so what the test reads next is their combined
  // result.
  void Feed(std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& e : events) router.Handle(e);
    engine.Frame(0.02f);
  }

  // Must stay declared before the router, which is constructed from it: members are built in this
  // order and destroyed in reverse.
  Engine engine;
  SdlEventRouter router;
};

TEST_F(SdlEventRouterTest, MouseButtonsMapAndTouchMadeMouseEventsAreDropped) {
  Feed({MouseMove(100, 80), MouseButton(SDL_BUTTON_RIGHT, true, 100, 80)});
  EXPECT_EQ(engine.input.mousePosition(), (Vec2{100, 399}));
  EXPECT_TRUE(engine.input.GetMouseButtonDown(1));
  EXPECT_FALSE(engine.input.GetMouseButton(0));

  // SDL's mouse copies of touches neither move the pointer nor press it.
  Feed({MouseMove(500, 300, SDL_TOUCH_MOUSEID), MouseButton(SDL_BUTTON_LEFT, true, 500, 300, SDL_TOUCH_MOUSEID)});
  EXPECT_EQ(engine.input.mousePosition(), (Vec2{100, 399}));
  EXPECT_FALSE(engine.input.GetMouseButton(0));

  Feed({MouseButton(SDL_BUTTON_MIDDLE, true, 10, 10), MouseButton(SDL_BUTTON_X1, true, 10, 10)});
  EXPECT_TRUE(engine.input.GetMouseButtonDown(2));

  // Losing focus lets go of everything held.
  Feed({Window(SDL_WINDOWEVENT_FOCUS_LOST)});
  // No button-up event was fed for the right or middle button, so these releases come from the
  // focus loss alone.
  EXPECT_TRUE(engine.input.GetMouseButtonUp(1));
  EXPECT_TRUE(engine.input.GetMouseButtonUp(2));
}

// The desktop's camera gestures arrive as touches the camera understands, and never tap anything.
TEST_F(SdlEventRouterTest, RightDragAndWheelBecomeGestureTouchesThatNeverPressThePointer) {
  Feed({MouseMove(100, 80), MouseButton(SDL_BUTTON_RIGHT, true, 100, 80)});
  ASSERT_EQ(engine.input.touchCount(), 1);
  EXPECT_EQ(engine.input.GetTouch(0).fingerId, Input::kGestureFingerBase);
  EXPECT_EQ(engine.input.GetTouch(0).phase, TouchPhase::Began);
  Feed({MouseMove(160, 80)});
  EXPECT_EQ(engine.input.GetTouch(0).phase, TouchPhase::Moved);
  // The pointer went from x 100 to 160 at the same height, hence a delta of 60 and 0.
  EXPECT_EQ(engine.input.GetTouch(0).deltaPosition, (Vec2{60, 0}));
  Feed({MouseButton(SDL_BUTTON_RIGHT, false, 160, 80)});
  // The ended touch is still listed in the frame of its release, which lets the camera see the
  // gesture finish.
  EXPECT_EQ(engine.input.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_FALSE(engine.input.GetMouseButton(0));

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 1;
  wheel.wheel.y = 1;
  // Handled directly because Feed would run a frame without the Tick that plays the gesture.
  router.Handle(wheel);
  float spans[3];
  TouchPhase phases[3];
  // One wheel notch plays out as a two-finger pinch over three frames, and Tick must come before
  // Frame to supply that frame's step.
  for (int f = 0; f < 3; ++f) {
    router.Tick();
    engine.Frame(0.02f);
    ASSERT_EQ(engine.input.touchCount(), 2) << f;
    spans[f] = engine.input.GetTouch(1).position.x - engine.input.GetTouch(0).position.x;
    phases[f] = engine.input.GetTouch(0).phase;
    EXPECT_FALSE(engine.input.PointerHeld()) << f;
  }
  EXPECT_EQ(phases[0], TouchPhase::Began);
  EXPECT_EQ(phases[1], TouchPhase::Moved);
  EXPECT_EQ(phases[2], TouchPhase::Ended);
  EXPECT_GT(spans[1], spans[0]);  // wheel up spreads the fingers: zoom in
  // A fourth Tick has nothing left to play, so no gesture finger stays behind.
  router.Tick();
  engine.Frame(0.02f);
  EXPECT_EQ(engine.input.touchCount(), 0);
}

TEST_F(SdlEventRouterTest, FingersGetSmallReusedIdsAndTheFirstDrivesThePointer) {
  // SDL's ids can be any large number; the engine should see 0 and 1, given in order of arrival.
  const SDL_FingerID big = 0x7fff0001, other = 42, third = 9;
  Feed({Finger(SDL_FINGERDOWN, big, 0.5f, 0.5f), Finger(SDL_FINGERDOWN, other, 0, 0)});
  ASSERT_EQ(engine.input.touchCount(), 2);
  EXPECT_EQ(engine.input.GetTouch(0).fingerId, 0);
  EXPECT_EQ(engine.input.GetTouch(1).fingerId, 1);
  EXPECT_EQ(engine.input.GetTouch(1).position, (Vec2{0, 479}));
  EXPECT_TRUE(engine.input.PointerDown());

  Feed({Finger(SDL_FINGERUP, big, 0.5f, 0.5f), Finger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f)});  // unknown finger
  EXPECT_TRUE(engine.input.PointerUp());
  Feed({Finger(SDL_FINGERDOWN, third, 1, 1)});
  // The finger called other never lifted, so it still holds id 1 beside the new touch.
  ASSERT_EQ(engine.input.touchCount(), 2);
  // New touches go to the end of the list even when they reuse a lower id, so list position and
  // finger id can differ.
  EXPECT_EQ(engine.input.touches().back().fingerId, 0);  // the freed slot
  EXPECT_EQ(engine.input.touches().back().position, (Vec2{853, 0}));
}

TEST_F(SdlEventRouterTest, KeysWindowEventsAndPauseReachTheirTargets) {
  auto* recorder = engine.CreateObject("Recorder")->AddComponent<PauseRecorder>();
  engine.Frame(0.02f);  // started components hear about pauses

  Feed({Key(SDLK_ESCAPE)});
  EXPECT_TRUE(engine.input.GetBackDown());
  Feed({Key(SDLK_AC_BACK, 1)});  // a held key's repeats are not new presses
  EXPECT_FALSE(engine.input.GetBackDown());
  Feed({Key(SDLK_AC_BACK)});
  EXPECT_TRUE(engine.input.GetBackDown());

  EXPECT_EQ(router.Handle(Key(SDLK_F11)), SdlEventRouter::Action::ToggleFullscreen);
  EXPECT_EQ(router.Handle(Window(SDL_WINDOWEVENT_SIZE_CHANGED)), SdlEventRouter::Action::SizeChanged);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(router.Handle(quit), SdlEventRouter::Action::Quit);

  SDL_Event background{}, foreground{};
  background.type = SDL_APP_WILLENTERBACKGROUND;
  foreground.type = SDL_APP_DIDENTERFOREGROUND;
  // These events run no frame in between: the recorder is called from within Handle.
  router.Handle(background);
  router.Handle(Window(SDL_WINDOWEVENT_MINIMIZED));  // already paused: not told twice
  EXPECT_TRUE(router.paused());
  router.Handle(foreground);
  router.Handle(Window(SDL_WINDOWEVENT_MINIMIZED));
  router.Handle(Window(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(router.paused());
  // Background gives true and the first minimise adds nothing; foreground gives false, then
  // minimise and restore add true and false.
  EXPECT_EQ(recorder->calls, (std::vector<bool>{true, false, true, false}));

  router.SetMetrics({400, 300, 800, 600});
  // The engine works in drawable pixels, so it takes the second pair of numbers, not the window's
  // 400 x 300.
  EXPECT_EQ(engine.screenSize, (Vec2{800, 600}));
}

TEST(SdlInputConversion, KeysBecomeTheEngineKeysTheHotkeysAndTheMapListUse) {
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    bool released;
    std::optional<Key> expected;
  };
  // A slash press needs shift to count as a question mark, but its release maps without shift too,
  // so letting go of shift first can't leave the key held.
  const Case cases[] = {{SDLK_a, 0, false, Key::A},          {SDLK_q, KMOD_LSHIFT, false, Key::Q},
                        {SDLK_1, 0, false, Key::Digit1},     {SDLK_KP_8, 0, false, Key::Digit8},
                        {SDLK_SPACE, 0, false, Key::Space},  {SDLK_SLASH, KMOD_RSHIFT, false, Key::Question},
                        {SDLK_SLASH, 0, false, std::nullopt}, {SDLK_SLASH, 0, true, Key::Question},
                        {SDLK_F1, 0, false, Key::F1},        {SDLK_PAGEUP, 0, false, Key::PageUp},
                        {SDLK_LCTRL, 0, false, std::nullopt}, {SDLK_RETURN, 0, false, Key::Enter},
                        {SDLK_KP_ENTER, 0, false, Key::Enter}, {SDLK_TAB, 0, false, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(KeyOf(c.sym, c.mod, c.released), c.expected) << SDL_GetKeyName(c.sym);
}

TEST_F(SdlEventRouterTest, APressedKeyReachesTheEngineOnceNotItsRepeats) {
  Feed({Key(SDLK_p)});
  // The bm:: prefix is needed because the fixture's own Key function hides the enum's name here.
  EXPECT_TRUE(engine.input.GetKeyDown(bm::Key::P));
  Feed({Key(SDLK_p, 1)});
  EXPECT_FALSE(engine.input.GetKeyDown(bm::Key::P));
}

}  // namespace
}  // namespace bm
