#include "widgets/DarkBlurView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Application.h"
#include "ui/Layer.h"
#include "ui/Window.h"

namespace ui {

namespace {

constexpr double kModelTime = std::numeric_limits<double>::infinity();

// One box pass along a line of `count` premultiplied pixels `step` bytes apart; edges repeat.
void boxLine(std::uint8_t* line, int count, std::ptrdiff_t step, int radius, std::vector<std::uint8_t>& scratch) {
  scratch.resize(std::size_t(count) * 4);
  for (int i = 0; i < count; ++i) std::memcpy(&scratch[std::size_t(i) * 4], line + i * step, 4);
  const int window = 2 * radius + 1;
  for (int c = 0; c < 4; ++c) {
    auto at = [&](int i) { return int(scratch[std::size_t(std::clamp(i, 0, count - 1)) * 4 + std::size_t(c)]); };
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += at(i);
    for (int i = 0; i < count; ++i) {
      line[i * step + c] = std::uint8_t((sum + window / 2) / window);
      sum += at(i + radius + 1) - at(i - radius);
    }
  }
}

// Three box passes each way come close to a Gaussian; then the tint goes over (source-over,
// premultiplied).
void frost(gfx::Bitmap& bitmap, int radius, const Color& tint) {
  const int w = bitmap.width(), h = bitmap.height();
  const std::ptrdiff_t stride = bitmap.stride();
  std::uint8_t* data = bitmap.data();
  std::vector<std::uint8_t> scratch;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) boxLine(data + y * stride, w, 4, radius, scratch);
    for (int x = 0; x < w; ++x) boxLine(data + x * 4, h, stride, radius, scratch);
  }
  const double a = tint.a, keep = 1 - a;
  // Cairo's ARGB32 in native (little-endian) order: B, G, R, A.
  const double add[4] = {tint.b * a * 255, tint.g * a * 255, tint.r * a * 255, a * 255};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = data + y * stride + x * 4;
      for (int c = 0; c < 4; ++c) px[c] = std::uint8_t(std::lround(add[c] + px[c] * keep));
    }
  bitmap.markDirty();
}

bool samePicture(const gfx::Bitmap& a, const gfx::Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.stride() != b.stride()) return false;
  return std::memcmp(a.data(), b.data(), std::size_t(a.stride()) * std::size_t(a.height())) == 0;
}

// From `view`'s bounds coordinates to its superview's (or the screen's, for a window).
void enter(gfx::Painter& p, const View& view) {
  const Rect b = view.bounds();
  p.translate(view.center().x, view.center().y);
  if (!view.transform().isIdentity()) p.concat(view.transform());
  p.translate(-b.width() / 2 - b.x(), -b.height() / 2 - b.y());
}

}  // namespace

// Its picture is of what lies beneath, which is not its own content: it is drawn every frame
// and looks again only when something changed.
DarkBlurView::DarkBlurView() { setRetainsContent(false); }

DarkBlurView::DarkBlurView(const Rect& frame) : View(frame) { setRetainsContent(false); }

DarkBlurView::~DarkBlurView() = default;

std::shared_ptr<gfx::Bitmap> DarkBlurView::captureBeneath() {
  const Rect b = bounds();
  auto bitmap = gfx::Bitmap::create(int(std::ceil(b.width() * kSampleScale)), int(std::ceil(b.height() * kSampleScale)));
  Window* own = window();
  if (!own) return bitmap;
  gfx::Painter p(bitmap, kSampleScale);
  const Point origin = convertToScreen({b.x(), b.y()});
  p.translate(-origin.x, -origin.y);

  for (const auto& w : Application::shared().windows()) {
    if (w.get() == own) break;
    w->render(p, kModelTime);
  }

  // Down the line of ancestors: each one's own drawing, then its children drawn before the next.
  std::vector<View*> line;
  for (View* v = this; v; v = v->superview()) line.push_back(v);
  std::reverse(line.begin(), line.end());
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    View& a = *line[i];
    const View* next = line[i + 1];
    if (a.isHidden()) return bitmap;
    enter(p, a);
    const Rect ab = a.bounds();
    const Color bg = a.backgroundColor();
    if (!bg.isClear()) {
      if (a.cornerRadius() > 0)
        p.fillRoundedRect(ab, a.cornerRadius(), bg);
      else
        p.fillRect(ab, bg);
    }
    p.save();
    p.clipRect(ab);
    a.drawRect(p, ab);
    p.restore();
    for (const auto& layer : a.sublayers())
      if (layer->zPosition() <= next->zPosition()) layer->render(p, kModelTime);
    std::vector<View*> before;
    for (const auto& s : a.subviews()) {
      if (s.get() == next) continue;
      if (s->zPosition() < next->zPosition()) before.push_back(s.get());
    }
    for (const auto& s : a.subviews()) {
      if (s.get() == next) break;
      if (s->zPosition() == next->zPosition()) before.push_back(s.get());
    }
    std::stable_sort(before.begin(), before.end(), [](View* x, View* y) { return x->zPosition() < y->zPosition(); });
    for (View* s : before) s->render(p, kModelTime);
    if (a.clipsToBounds()) p.clipRect(ab);
  }
  return bitmap;
}

void DarkBlurView::drawRect(gfx::Painter& painter, const Rect&) {
  // Nothing anywhere changed since the last look: what lies beneath has not either.
  const unsigned long long generation = displayGeneration();
  if (!frosted_ || generation != lookedAt_) {
    auto beneath = captureBeneath();
    lookedAt_ = generation;
    if (!frosted_ || !beneath_ || !samePicture(*beneath, *beneath_)) {
      auto frosted = beneath->copy();
      frost(*frosted, std::max(1, int(std::lround(kBlurRadius * kSampleScale))), kTint);
      frosted_ = std::move(frosted);
      beneath_ = std::move(beneath);
      ++blurs_;
    }
  }
  const Rect b = bounds();
  painter.save();
  if (cornerRadius() > 0) painter.clipRoundedRect(b, cornerRadius());
  painter.drawBitmap(*frosted_, b);
  painter.restore();
}

}  // namespace ui
