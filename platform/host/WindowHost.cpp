#include "host/WindowHost.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "foundation/Text.h"
#include "foundation/RunLoop.h"
#include "host/Headless.h"
#include "host/KeyInput.h"
#include "host/LaunchImage.h"
#include "host/Overlays.h"
#include "host/StatusBar.h"
#include "host/Script.h"
#include "render/Bitmap.h"
#include "services/Pedometer.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "ui/ScrollView.h"
#include "ui/Visibility.h"

namespace host {

namespace {

// Pixels a point the window opens at (750 × 1334 for the screen, when the display is tall enough).
constexpr double kScale = 2;
// Room for a window manager's frame (title bar, borders) on each side of a window centred on the
// display: SDL places the window's own area there and the frame goes around it.
constexpr double kFrameRoomX = 8, kFrameRoomY = 40;
// Points a notch of the wheel moves the content.
constexpr double kWheelStep = 40;
// Seconds between the frames of an animation.
constexpr double kFrameInterval = 1.0 / 60;

// Wakes the main run loop when the X display connection has input, so the loop can sleep
// until its next timer and still answer the mouse at once. It sleeps in poll() until the
// display or its own stop signal has something: an idle window wakes nobody.
class DisplayWaker {
 public:
  explicit DisplayWaker(int fd) : fd_(fd), stopFd_(::eventfd(0, EFD_CLOEXEC)), thread_([this] { loop(); }) {}
  ~DisplayWaker() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    if (stopFd_ >= 0) {
      const std::uint64_t one = 1;
      while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
      }
    }
    thread_.join();
    if (stopFd_ >= 0) ::close(stopFd_);
  }
  // The main thread has read the display's input and goes to sleep: wake it for more.
  void rearm() {
    {
      std::lock_guard lock(m_);
      if (armed_) return;  // watching already
      armed_ = true;
    }
    cv_.notify_all();
  }
  // The main thread is awake and reads the display itself before it sleeps again: the replies
  // to its own requests (a present's sync) must not wake it once more.
  void disarm() {
    std::lock_guard lock(m_);
    armed_ = false;
  }

 private:
  void loop() {
    for (;;) {
      {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return armed_ || stop_; });
        if (stop_) return;
      }
      pollfd p[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
      // Without its stop signal the thread looks for the stop ten times a second.
      const int n = stopFd_ >= 0 ? ::poll(p, 2, -1) : ::poll(p, 1, 100);
      std::lock_guard lock(m_);
      if (stop_) return;
      if (n > 0 && p[0].revents != 0 && armed_) {
        armed_ = false;
        fnd::RunLoop::main().post([] {});
      }
    }
  }
  int fd_;
  int stopFd_;
  std::mutex m_;
  std::condition_variable cv_;
  bool armed_ = true;
  bool stop_ = false;
  std::thread thread_;
};

// Where the screen shows in the window: as large as fits, centred, black bars around it. The
// screen is drawn at the scale it shows at, into a backing exactly the picture's size in the
// renderer's pixels, and copied 1:1 at a whole pixel: text and lines are rasterised at the pixels
// shown, never resampled. Mouse events come in window units, `ratio` renderer pixels each.
struct Picture {
  double scale = 1;  // renderer pixels a point, never below a quarter
  double ratio = 1;  // renderer pixels a window unit (above 1 on a high-density display)
  int x = 0, y = 0, width = 0, height = 0;  // the picture, in the renderer's pixels
  int windowW = 0, windowH = 0;

  void fit(int w, int h, double pixelsPerUnit) {
    ui::Size s = ui::Application::screenSize();
    windowW = w, windowH = h, ratio = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
    const double pw = w * ratio, ph = h * ratio;
    scale = std::max(0.25, std::min(pw / s.width, ph / s.height));
    const ui::Size pixels = ui::Compositor::pixelSize(s, scale);
    width = int(pixels.width), height = int(pixels.height);
    x = int(std::floor((pw - width) / 2)), y = int(std::floor((ph - height) / 2));
  }
  // The screen point shown at the centre of a window position's pixel; none in the bars.
  std::optional<ui::Point> pointAt(double wx, double wy) const {
    ui::Point p = unclamped(wx, wy);
    if (!ui::Application::screenBounds().contains(p)) return std::nullopt;
    return p;
  }
  // The same, held to the screen's edge: a finger that slides off the screen stays on its edge.
  ui::Point clampedPointAt(double wx, double wy) const {
    ui::Size s = ui::Application::screenSize();
    ui::Point p = unclamped(wx, wy);
    return {std::clamp(p.x, 0.0, s.width - 0.01), std::clamp(p.y, 0.0, s.height - 0.01)};
  }
  SDL_Rect rect() const { return {x, y, width, height}; }

 private:
  ui::Point unclamped(double wx, double wy) const {
    return {((wx + 0.5) * ratio - x) / scale, ((wy + 0.5) * ratio - y) / scale};
  }
};

// Another client may destroy the window (a session manager, `xdotool windowclose`): SDL's next
// call on it then draws an X error, whose default handling ends the process with 1. Errors about
// that window are taken as its close instead, and once it is gone every error that follows
// (about its drawables, while it is torn down) is dropped.
::Window g_xWindow = 0;
bool g_xWindowGone = false;
XErrorHandler g_previousXHandler = nullptr;
XIOErrorHandler g_previousXIOHandler = nullptr;

int onXIOError(Display*) { endForLostDisplay(); }

int onXError(Display* display, XErrorEvent* error) {
  if (g_xWindow && (g_xWindowGone || error->resourceid == g_xWindow)) {
    g_xWindowGone = true;
    return 0;
  }
  return g_previousXHandler ? g_previousXHandler(display, error) : 0;
}

bool isSoftwareRenderer(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && std::string_view(info.name) == "software";
}

// A GL renderer where a GPU draws; none where SDL's software renderer would be chosen, whose
// present sends the whole window to the display: the window's own surface is drawn instead.
SDL_Renderer* createRenderer(SDL_Window* window) {
  if (const char* named = std::getenv("SDL_RENDER_DRIVER")) {
    if (fnd::asciiLower(named) == "software") return nullptr;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer || !isSoftwareRenderer(renderer)) return renderer;
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    if (!displayMayOfferGPU([display](const char* name) {
          int opcode = 0, event = 0, error = 0;
          return XQueryExtension(display, name, &opcode, &event, &error) != False;
        }))
      return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) return nullptr;
  if (isSoftwareRenderer(renderer)) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  SDL_RendererInfo info2;
  if (SDL_GetRendererInfo(renderer, &info2) != 0 || std::string_view(info2.name).find("opengl") != 0) return renderer;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name || !isSoftwareGL(reinterpret_cast<const char*>(name))) return renderer;
  SDL_DestroyRenderer(renderer);
  return nullptr;
}

// Copies the bitmap's `from` into the surface at `to`'s place, clipped to the surface; the part
// of the surface written (empty when none is).
SDL_Rect copyToSurface(const gfx::Bitmap& b, SDL_Rect from, SDL_Point to, SDL_Surface* surface) {
  const SDL_Rect bounds{0, 0, surface->w, surface->h};
  const SDL_Rect want{to.x, to.y, from.w, from.h};
  SDL_Rect where{};
  if (!SDL_IntersectRect(&want, &bounds, &where)) return {};
  from.x += where.x - to.x, from.y += where.y - to.y;
  // X's 24-bit visuals take the picture's bytes as they are: the alpha byte is not shown.
  Uint32 format = surface->format->format;
  if (format == SDL_PIXELFORMAT_RGB888) format = SDL_PIXELFORMAT_ARGB8888;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return {};
  const auto* src = b.data() + std::ptrdiff_t(from.y) * b.stride() + std::ptrdiff_t(from.x) * 4;
  auto* dst = static_cast<std::uint8_t*>(surface->pixels) + std::ptrdiff_t(where.y) * surface->pitch +
              std::ptrdiff_t(where.x) * surface->format->BytesPerPixel;
  const int ok = SDL_ConvertPixels(where.w, where.h, SDL_PIXELFORMAT_ARGB8888, src, b.stride(), format, dst, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return ok == 0 ? where : SDL_Rect{};
}

}  // namespace

ui::Size defaultWindowSize(ui::Size usable) {
  const ui::Size screen = ui::Application::screenSize();
  const double w = screen.width * kScale, h = screen.height * kScale;
  const double height = std::floor(
      std::clamp(std::min(usable.height - 2 * kFrameRoomY, (usable.width - 2 * kFrameRoomX) * h / w), h / 4, h));
  return {std::round(height * w / h), height};
}

void endForLostDisplay() {
  std::cerr << "bexo: the display connection was closed" << std::endl;
  fnd::UserDefaults::standard().synchronize();
  // exit(), not _exit(): the handlers that end the other threads and write what is pending run.
  std::exit(0);
}

bool isSoftwareGL(std::string_view glRenderer) {
  const std::string lower = fnd::asciiLower(glRenderer);
  for (std::string_view cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (lower.find(cpu) != std::string::npos) return true;
  return false;
}

bool displayMayOfferGPU(const std::function<bool(const char* extension)>& offers) {
  for (const char* name : {"DRI3", "DRI2", "NV-GLX"})
    if (offers(name)) return true;
  return false;
}

struct WindowHost::Impl {
  Headless* driver = nullptr;
  SDL_Window* window = nullptr;
  // A GPU's renderer, which keeps nothing between frames; without one the picture is copied into
  // the window's own surface, which keeps the last frame.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::unique_ptr<ui::Compositor> compositor;
  std::unique_ptr<DisplayWaker> waker;
  bool running = true;
  bool mouseDown = false;
  bool textInput = false;
  bool needPresent = false;
  // Whether the next present shows the whole picture (the window's pixels are new or were lost).
  bool presentWhole = true;
  // The picture's pixels changed since the last present.
  std::optional<SDL_Rect> changed;
  bool tried = false, opened = false;
  Picture picture;

  Display* xDisplay = nullptr;

  ~Impl() {
    waker.reset();
    // A window another client destroyed is not torn down: SDL would withdraw it and wait for an
    // unmap that never comes (under a window manager, for good). The process is ending; what SDL
    // holds goes with it.
    const bool gone = g_xWindowGone;
    if (texture && !gone) SDL_DestroyTexture(texture);
    if (renderer && !gone) SDL_DestroyRenderer(renderer);
    if (window && !gone) SDL_DestroyWindow(window);
    if (xDisplay) {
      // The errors of tearing down a window already gone arrive while the handler still listens.
      XSync(xDisplay, False);
      XSetErrorHandler(g_previousXHandler);
      XSetIOErrorHandler(g_previousXIOHandler);
      g_xWindow = 0;
      g_xWindowGone = false;
    }
    if (window && !gone) SDL_Quit();
  }

  bool open();
  void handle(const SDL_Event& e);
  void frame();
  void present();
  void presentOnSurface();
  void presentWithRenderer();
  // Renderer pixels a window unit of a window `windowW` wide (above 1 on a high-density display).
  double outputRatio(int windowW) const {
    int w = 0, h = 0;
    if (!window || windowW <= 0) return 1;
    if (renderer) {
      if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return 1;
    } else {
      SDL_GetWindowSizeInPixels(window, &w, &h);
    }
    return w > 0 ? double(w) / windowW : 1;
  }
  double drawingScale() const { return picture.scale; }
  // The compositor and the texture at drawingScale().
  bool makeCanvas();
  void wheel(const SDL_MouseWheelEvent& e);
  // The window was destroyed from outside: a close.
  void closeIfGone();
  double sleepFor() const;
  // Sleeps until the next timer, input or `most` seconds.
  void idle(double most = 1);
};

bool WindowHost::Impl::open() {
  // Without it SDL drops the press that gives the window the focus back under a window manager:
  // the first tap after coming back to the app would be lost.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::cerr << "bexo: cannot open a window: " << SDL_GetError() << std::endl;
    return false;
  }
  // Too large for the display: a smaller window, same picture.
  ui::Size size = defaultWindowSize({1e9, 1e9});
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
    size = defaultWindowSize({double(usable.w), double(usable.h)});
  window = SDL_CreateWindow("Bexo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(size.width), int(size.height),
                            SDL_WINDOW_RESIZABLE);
  if (!window) {
    std::cerr << "bexo: cannot open a window: " << SDL_GetError() << std::endl;
    return false;
  }
  renderer = createRenderer(window);
  if (!renderer) {
    // The window's pixels in X's shared memory rather than a texture of a GL drawing on the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window)) {
      std::cerr << "bexo: cannot draw in the window: " << SDL_GetError() << std::endl;
      return false;
    }
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  picture.fit(w, h, outputRatio(w));
  if (!makeCanvas()) {
    std::cerr << "bexo: cannot draw in the window: " << SDL_GetError() << std::endl;
    return false;
  }
  SDL_StopTextInput();

  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    xDisplay = info.info.x11.display;
    g_xWindow = info.info.x11.window;
    g_xWindowGone = false;
    g_previousXHandler = XSetErrorHandler(onXError);
    g_previousXIOHandler = XSetIOErrorHandler(onXIOError);
    waker = std::make_unique<DisplayWaker>(ConnectionNumber(xDisplay));
  }
  return true;
}

void WindowHost::Impl::handle(const SDL_Event& e) {
  auto& app = ui::Application::shared();
  switch (e.type) {
    case SDL_QUIT:
      running = false;
      if (driver) driver->requestStop();
      break;
    case SDL_MOUSEBUTTONDOWN:
      // A press on the bars around the picture touches nothing.
      if (e.button.button == SDL_BUTTON_LEFT && !mouseDown)
        if (auto p = picture.pointAt(e.button.x, e.button.y)) {
          mouseDown = true;
          app.touchBegan(*p);
        }
      break;
    case SDL_MOUSEMOTION:
      if (mouseDown) app.touchMoved(picture.clampedPointAt(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && mouseDown) {
        mouseDown = false;
        app.touchEnded(picture.clampedPointAt(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEWHEEL:
      if (!mouseDown) wheel(e.wheel);
      break;
    case SDL_TEXTINPUT:
      if (auto* input = keyInput()) input->insertText(e.text.text);
      break;
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_BACKSPACE:
          if (auto* input = keyInput()) input->deleteBackward();
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          if (auto* input = keyInput()) input->insertText("\n");
          break;
        case SDLK_F2:
          if (isPushMenuShowing())
            dismissPushMenu();
          else
            showPushMenu([this](const fnd::Json& payload) {
              if (driver) driver->deliverRemoteNotification(payload);
            });
          break;
        case SDLK_F3:
          // A short walk for whoever tries the step pages by hand.
          svc::Pedometer::addStepsToday(1000);
          break;
        case SDLK_F4:
          if (isDeviceMenuShowing())
            dismissDeviceMenu();
          else
            showDeviceMenu();
          break;
        case SDLK_ESCAPE:
          dismissPushMenu();
          dismissDeviceMenu();
          break;
        default:
          break;
      }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        picture.fit(e.window.data1, e.window.data2, outputRatio(e.window.data1));
      // A window nobody can see draws nothing, and what only changes the picture waits.
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
        ui::setScreenShown(false);
      if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
        ui::setScreenShown(true);
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        needPresent = presentWhole = true;
      break;
    default:
      break;
  }
}

// A wheel turns the scroll view under the pointer: the nearest one out from the view there that
// scrolls along the wheel's axis.
void WindowHost::Impl::wheel(const SDL_MouseWheelEvent& e) {
  auto p = picture.pointAt(e.mouseX, e.mouseY);
  if (!p) return;
  const double flip = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
  const ui::Point delta{e.preciseX * flip * kWheelStep, -e.preciseY * flip * kWheelStep};
  for (ui::View* v = ui::Application::shared().hitTest(*p); v; v = v->superview())
    if (auto* scroll = dynamic_cast<ui::ScrollView*>(v); scroll && scroll->scrollByWheel(delta)) return;
}

bool WindowHost::Impl::makeCanvas() {
  compositor = std::make_unique<ui::Compositor>(ui::Application::screenSize(), drawingScale());
  needPresent = presentWhole = true;
  changed.reset();
  if (!renderer) return true;
  if (texture) SDL_DestroyTexture(texture);
  const auto& bitmap = compositor->bitmap();
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, bitmap->width(),
                              bitmap->height());
  return texture != nullptr;
}

void WindowHost::Impl::closeIfGone() {
  if (!g_xWindowGone || !running) return;
  running = false;
  if (driver) driver->requestStop();
}

void WindowHost::Impl::frame() {
  SDL_Event e;
  while (running && SDL_PollEvent(&e)) handle(e);
  closeIfGone();
  if (!running) return;
  fnd::RunLoop::main().drain();
  updateLaunchImage();
  updateStatusBar();
  bool wantsText = Headless::firstResponderTakesText();
  if (wantsText != textInput) {
    textInput = wantsText;
    if (wantsText)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }
  if (!ui::isScreenShown()) return;
  // The renderer's pixels a window unit can change without a resize (moved to another display).
  if (const double ratio = outputRatio(picture.windowW); ratio != picture.ratio)
    picture.fit(picture.windowW, picture.windowH, ratio);
  if (drawingScale() != compositor->scale() && !makeCanvas()) {
    running = false;
    std::cerr << "bexo: cannot draw in the window: " << SDL_GetError() << std::endl;
    if (driver) driver->requestStop();
    return;
  }
  if (compositor->render()) {
    // Only what the frame drew again goes on (to the texture, or to the window's surface).
    const auto& bitmap = compositor->bitmap();
    const ui::Rect area =
        compositor->drawnArea().intersection({0, 0, double(bitmap->width()), double(bitmap->height())});
    const SDL_Rect r{int(area.x()), int(area.y()), int(area.width()), int(area.height())};
    if (texture)
      SDL_UpdateTexture(texture, &r, bitmap->data() + std::ptrdiff_t(r.y) * bitmap->stride() + std::ptrdiff_t(r.x) * 4,
                        bitmap->stride());
    if (changed) {
      const int x0 = std::min(changed->x, r.x), y0 = std::min(changed->y, r.y);
      const int x1 = std::max(changed->x + changed->w, r.x + r.w), y1 = std::max(changed->y + changed->h, r.y + r.h);
      changed = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    } else {
      changed = r;
    }
    needPresent = true;
  }
  if (needPresent) present();
  closeIfGone();
}

void WindowHost::Impl::present() {
  if (renderer)
    presentWithRenderer();
  else
    presentOnSurface();
  needPresent = presentWhole = false;
  changed.reset();
}

// The surface keeps the last frame: only what changed is copied and sent to the display, unless
// the surface is new (the first frame, a resize) or the display lost what it showed (an expose).
void WindowHost::Impl::presentOnSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  const gfx::Bitmap& bitmap = *compositor->bitmap();
  if (presentWhole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    copyToSurface(bitmap, {0, 0, bitmap.width(), bitmap.height()}, {picture.x, picture.y}, surface);
    SDL_UpdateWindowSurface(window);
  } else if (changed) {
    const SDL_Rect sent = copyToSurface(bitmap, *changed, {picture.x + changed->x, picture.y + changed->y}, surface);
    if (sent.w > 0 && sent.h > 0) SDL_UpdateWindowSurfaceRects(window, &sent, 1);
  }
}

// A GPU's buffers keep nothing: the bars and the whole picture each time.
void WindowHost::Impl::presentWithRenderer() {
  const SDL_Rect where = picture.rect();
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &where);
  SDL_RenderPresent(renderer);
}

double WindowHost::Impl::sleepFor() const {
  double now = fnd::Clock::current().now();
  if ((ui::animationsRunning(now) && ui::isScreenShown()) || mouseDown) return kFrameInterval;
  double wait = 1.0;
  if (auto next = fnd::RunLoop::main().nextFireDate()) wait = std::clamp(*next - now, 0.0, 1.0);
  if (!waker) wait = std::min(wait, 0.01);
  return wait;
}

void WindowHost::Impl::idle(double most) {
  double wait = std::min(most, sleepFor());
  SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  // Input that comes during a sleep of a frame or less waits for that frame: the watcher is not
  // woken twice a frame, to watch and for the reply to the frame's present, while content moves.
  if (waker && wait > kFrameInterval) waker->rearm();
  fnd::RunLoop::main().runOnce(wait);
  if (waker) waker->disarm();
}

WindowHost::WindowHost() : impl_(std::make_unique<Impl>()) {}

WindowHost::~WindowHost() = default;

void WindowHost::handle(const SDL_Event& event) { impl_->handle(event); }

void WindowHost::frame() {
  if (impl_->opened) impl_->frame();
}

double WindowHost::drawingScale() const { return impl_->drawingScale(); }

ui::Rect WindowHost::pictureRect() const {
  const Picture& p = impl_->picture;
  return {double(p.x), double(p.y), double(p.width), double(p.height)};
}

bool WindowHost::open() {
  Impl& m = *impl_;
  if (!m.tried) {
    m.tried = true;
    m.opened = m.open();
    if (m.opened) m.frame();
  }
  return m.opened;
}

int WindowHost::run(Headless& driver, const std::optional<std::filesystem::path>& script) {
  Impl& m = *impl_;
  if (!open()) return 1;
  m.driver = &driver;
  m.frame();
  int code = 0;
  if (script) {
    driver.setFrameHook([&m] { m.frame(); });
    // A script's waits sleep as the window does between frames, not 60 times a second.
    driver.setIdleHook([&m](double most) { m.idle(most); });
    ScriptRunner runner(driver, std::cout, std::cerr, script->string());
    runner.setAfterStep([&m] { m.frame(); });
    code = runner.runFile(*script);
    m.frame();
    driver.setFrameHook(nullptr);
    driver.setIdleHook(nullptr);
  } else {
    while (m.running) {
      m.frame();
      if (!m.running) break;
      m.idle();
    }
  }
  m.driver = nullptr;
  return code;
}

}  // namespace host
