// SDL's event queue as the message queue's system source. The last window closing
// does not end the program by itself: the close box becomes WM_CLOSE, which the
// runner answers. A termination signal (SDL reports it as a quit) asks for the same.
#include "platform/window/SdlEventSource.h"
#include "platform/audio/SdlAudioOutput.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

namespace {

Uint32 s_wakeEvent = 0;
uint32_t s_buttonsHeld = 0; // the mouse buttons down, as the events told

uint32_t Modifiers(Uint16 mod) {
  uint32_t m = 0;
  if (mod & KMOD_SHIFT) m |= kInputModShift;
  if (mod & KMOD_CTRL) m |= kInputModCtrl;
  if (mod & KMOD_ALT) m |= kInputModAlt;
  if (mod & KMOD_NUM) m |= kInputModNumLock;
  return m;
}

// SDL numbers the buttons left, middle, right, X1, X2.
int32_t Button(Uint8 sdlButton) {
  constexpr int32_t kButtons[5] = {kInputButtonLeft, kInputButtonMiddle, kInputButtonRight, kInputButtonX1,
                                   kInputButtonX2};
  return sdlButton >= 1 && sdlButton <= 5 ? kButtons[sdlButton - 1] : 0;
}

uint32_t ButtonsHeld(Uint32 sdlState) {
  uint32_t held = 0;
  for (Uint8 b = 1; b <= 5; ++b)
    if (sdlState & SDL_BUTTON(b)) held |= InputButtonBit(Button(b));
  return held;
}

WindowHandle Window(Uint32 windowId) { return reinterpret_cast<WindowHandle>(SDL_GetWindowFromID(windowId)); }

bool TranslateWindowEvent(const SDL_WindowEvent& w, InputEvent* e) {
  e->window = Window(w.windowID);
  switch (w.event) {
  case SDL_WINDOWEVENT_SIZE_CHANGED:
    e->kind = InputEventKind::Resized;
    e->x = w.data1;
    e->y = w.data2;
    return true;
  case SDL_WINDOWEVENT_MINIMIZED:
    e->kind = InputEventKind::Minimized;
    return true;
  case SDL_WINDOWEVENT_MAXIMIZED:
  case SDL_WINDOWEVENT_RESTORED:
    e->kind = w.event == SDL_WINDOWEVENT_MAXIMIZED ? InputEventKind::Maximized : InputEventKind::Restored;
    if (SDL_Window* window = SDL_GetWindowFromID(w.windowID)) SDL_GetWindowSize(window, &e->x, &e->y);
    return true;
  case SDL_WINDOWEVENT_FOCUS_GAINED:
    e->kind = InputEventKind::FocusGained;
    return true;
  case SDL_WINDOWEVENT_FOCUS_LOST:
    e->kind = InputEventKind::FocusLost;
    return true;
  case SDL_WINDOWEVENT_CLOSE:
    e->kind = InputEventKind::CloseRequested;
    return true;
  default:
    return false;
  }
}

// Finger positions are fractions of the window; they become client pixels.
bool TranslateFinger(const SDL_Event& ev, InputEvent* e) {
  const SDL_TouchFingerEvent& f = ev.tfinger;
  e->kind = ev.type == SDL_FINGERDOWN ? InputEventKind::FingerDown
            : ev.type == SDL_FINGERUP ? InputEventKind::FingerUp
                                      : InputEventKind::FingerMove;
  e->pointerId = int64_t(f.fingerId);
  SDL_Window* window = SDL_GetWindowFromID(f.windowID);
  if (!window) window = SDL_GetMouseFocus();
  e->window = reinterpret_cast<WindowHandle>(window);
  int w = 0, h = 0;
  if (window) SDL_GetWindowSize(window, &w, &h);
  e->x = int32_t(std::lround(double(f.x) * w));
  e->y = int32_t(std::lround(double(f.y) * h));
  return true;
}

// False for events the runner has no use for.
bool Translate(const SDL_Event& ev, InputEvent* e) {
  *e = InputEvent{};
  switch (ev.type) {
  case SDL_QUIT:
    e->kind = InputEventKind::Quit;
    return true;
  case SDL_WINDOWEVENT:
    return TranslateWindowEvent(ev.window, e);
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    e->kind = ev.type == SDL_KEYDOWN ? InputEventKind::KeyDown : InputEventKind::KeyUp;
    e->window = Window(ev.key.windowID);
    e->scancode = int32_t(ev.key.keysym.scancode);
    e->repeat = ev.key.repeat != 0;
    e->modifiers = Modifiers(ev.key.keysym.mod);
    return true;
  case SDL_TEXTINPUT:
    e->kind = InputEventKind::Text;
    e->window = Window(ev.text.windowID);
    static_assert(sizeof e->text >= sizeof ev.text.text, "text events fit");
    std::memcpy(e->text, ev.text.text, sizeof ev.text.text);
    e->text[sizeof e->text - 1] = 0;
    return true;
  case SDL_MOUSEMOTION:
    if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;
    e->kind = InputEventKind::MouseMove;
    e->window = Window(ev.motion.windowID);
    e->x = ev.motion.x;
    e->y = ev.motion.y;
    e->buttonsHeld = s_buttonsHeld = ButtonsHeld(ev.motion.state);
    e->modifiers = Modifiers(Uint16(SDL_GetModState()));
    return true;
  case SDL_FINGERDOWN:
  case SDL_FINGERMOTION:
  case SDL_FINGERUP:
    return TranslateFinger(ev, e);
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    // Touches come as finger events; their mouse copies would press twice.
    if (ev.button.which == SDL_TOUCH_MOUSEID) return false;
    int32_t button = Button(ev.button.button);
    if (button == 0) return false;
    bool down = ev.type == SDL_MOUSEBUTTONDOWN;
    e->kind = down ? InputEventKind::MouseDown : InputEventKind::MouseUp;
    e->window = Window(ev.button.windowID);
    e->button = button;
    e->x = ev.button.x;
    e->y = ev.button.y;
    s_buttonsHeld = down ? s_buttonsHeld | InputButtonBit(button) : s_buttonsHeld & ~InputButtonBit(button);
    e->buttonsHeld = s_buttonsHeld;
    e->modifiers = Modifiers(Uint16(SDL_GetModState()));
    return true;
  }
  case SDL_MOUSEWHEEL: {
    e->kind = InputEventKind::MouseWheel;
    e->window = Window(ev.wheel.windowID);
    float notches = ev.wheel.preciseY;
    if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    e->wheelDelta = int32_t(std::lround(double(notches) * 120.0));
#if SDL_VERSION_ATLEAST(2, 26, 0)
    e->x = ev.wheel.mouseX;
    e->y = ev.wheel.mouseY;
#else
    SDL_GetMouseState(&e->x, &e->y);
#endif
    e->buttonsHeld = s_buttonsHeld;
    e->modifiers = Modifiers(Uint16(SDL_GetModState()));
    return true;
  }
  case SDL_JOYDEVICEADDED:
  case SDL_JOYDEVICEREMOVED:
    e->kind = InputEventKind::DeviceChanged;
    return true;
  default:
    return false;
  }
}

} // namespace

bool SdlEvents_Init() {
  SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
  if (s_wakeEvent == 0) {
    Uint32 first = SDL_RegisterEvents(1);
    s_wakeEvent = first == Uint32(-1) ? Uint32(SDL_USEREVENT) : first;
  }
  s_buttonsHeld = 0;
  return true;
}

void SdlEvents_Shutdown() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

bool SdlEvents_Poll(InputEvent* out) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    if (ev.type == SDL_AUDIODEVICEREMOVED) SdlAudio_DeviceRemoved(ev.adevice.which, ev.adevice.iscapture != 0);
    if (ev.type != s_wakeEvent && Translate(ev, out)) return true;
  }
  return false;
}

bool SdlEvents_Wait(int32_t timeoutMs) {
  return SDL_WaitEventTimeout(nullptr, timeoutMs < 0 ? -1 : timeoutMs) == 1;
}

void SdlEvents_Wake() {
  SDL_Event ev;
  SDL_zero(ev);
  ev.type = s_wakeEvent;
  SDL_PushEvent(&ev);
}
