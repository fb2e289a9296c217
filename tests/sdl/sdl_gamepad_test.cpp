// A game controller in the SDL window: SDL's virtual controller is plugged in, pressed, moved
// and pulled out, and the window turns it into the engine's input.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "platform/sdl/sdl_platform.h"

namespace kv {
namespace {

class SdlGamepadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The display-less driver gives no window the focus, and SDL holds back a controller's
    // events from a program without it.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  }
  void SetUp() override {
    platform = std::make_unique<SdlPlatform>();
    ASSERT_TRUE(platform->ok()) << platform->error();
    platform->CreateMainWindow(320, 240);
    platform->ShowMainWindow();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    Drain();  // plugged in: the window opens it as a controller
  }
  void TearDown() override {
    if (stick != nullptr) SDL_JoystickClose(stick);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
  }
  // What the engine receives over a few pumps.
  std::vector<InputEvent> Drain() {
    std::vector<InputEvent> out;
    InputEvent ev;
    for (int i = 0; i < 20; ++i) {
      while (platform->PollEvent(ev)) out.push_back(ev);
      SDL_Delay(2);
    }
    return out;
  }
  std::vector<InputEvent> Button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(stick, b, down ? 1 : 0);
    return Drain();
  }

  std::unique_ptr<SdlPlatform> platform;
  int index = -1;
  SDL_Joystick* stick = nullptr;
};

TEST_F(SdlGamepadTest, ButtonsSticksAndHotPlugging) {
  auto a_down = Button(SDL_CONTROLLER_BUTTON_A, true);
  ASSERT_EQ(a_down.size(), 1u);
  EXPECT_EQ(a_down[0].type, InputEventType::kMouseDown);
  EXPECT_EQ(a_down[0].button, MouseButton::kLeft);
  auto a_up = Button(SDL_CONTROLLER_BUTTON_A, false);
  ASSERT_EQ(a_up.size(), 1u);
  EXPECT_EQ(a_up[0].type, InputEventType::kMouseUp);

  // With choices on the screen the D-pad takes the pointer to the first one's centre.
  platform->Observe(
      {"select", {{"options", EventStrings{"a", "b"}}, {"rects", EventNumberRows{{0, 0, 99, 19}, {0, 20, 99, 39}}}}});
  auto moved = Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved[0].type, InputEventType::kMouseMove);
  EXPECT_EQ(moved[0].x, 49);
  EXPECT_EQ(moved[0].y, 9);

  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  auto held = Drain();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].type, InputEventType::kKeyDown);
  EXPECT_EQ(held[0].key, vk::kControl);

  // Pulled out and plugged in again, it still plays.
  SDL_JoystickClose(stick);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  stick = nullptr;
  Drain();
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad again";
  index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0);
  stick = SDL_JoystickOpen(index);
  Drain();
  auto b = Button(SDL_CONTROLLER_BUTTON_B, true);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].button, MouseButton::kRight);
}

}  // namespace
}  // namespace kv
