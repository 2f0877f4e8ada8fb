#include "ui/Compositor.h"

#include <cmath>
#include <vector>

#include "foundation/RunLoop.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Layer.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

namespace {

unsigned long long g_compositors = 0;
// Damage no view holds any more: the whole screen, or where views that left it were.
bool g_wholeScreen = true;
Rect g_leftScreen;
// The last measure: its serial (views keep the serial they were measured at) and compositor.
unsigned long long g_measureSerial = 0;
unsigned long long g_lastMeasurer = 0;
// The frame being drawn: its painter and the pixels it draws again.
const gfx::Painter* g_drawing = nullptr;
Rect g_drawingArea;

// The whole pixels a box of local coordinates can touch through `toPixels`, one more all round
// for edges drawn smooth and pictures filtered past their edges.
Rect reach(const AffineTransform& toPixels, const Rect& local, const Rect& clip) {
  if (local.isEmpty()) return {};
  const Rect r = toPixels.apply(local);
  if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
    return clip;
  const double x0 = std::floor(r.minX()) - 1, y0 = std::floor(r.minY()) - 1;
  return Rect{x0, y0, std::ceil(r.maxX()) + 1 - x0, std::ceil(r.maxY()) + 1 - y0}.intersection(clip);
}

}  // namespace

void damageWholeScreen() { g_wholeScreen = true; }

void noteLeftScreen(const Rect& pixels, unsigned long long measuredBy) {
  // Only what the last frame drew is on the screen.
  if (measuredBy == g_measureSerial) g_leftScreen = g_leftScreen.unionWith(pixels);
}

struct Compositor::Measure {
  double now, since;
  unsigned long long serial;
  Rect damage;
  std::vector<Rect> beneath;  // boxes of views that show what lies beneath them
  bool layerMoving = false;   // a layer of the view measured draws from the clock
};

Compositor::Compositor() : Compositor(Application::screenSize(), Application::screenScale()) {}

Size Compositor::pixelSize(Size screen, double scale) {
  if (!(scale > 0)) scale = 1;
  return {std::max(1.0, std::floor(screen.width * scale + 0.5)), std::max(1.0, std::floor(screen.height * scale + 0.5))};
}

Compositor::Compositor(Size screen, double scale)
    : screen_(screen), scale_(scale > 0 ? scale : 1), id_(++g_compositors) {
  const Size pixels = pixelSize(screen, scale_);
  bitmap_ = gfx::Bitmap::create(int(pixels.width), int(pixels.height));
}

Compositor::~Compositor() = default;

void Compositor::setClearColor(const Color& c) {
  clear_ = c;
  drawnOnce_ = false;
}

bool Compositor::needsRender() const {
  if (!drawnOnce_ || layoutPending()) return true;
  if (displayGeneration() != drawnGeneration_) return true;
  // Something animated was still moving when the last frame was drawn.
  return drawnAt_ < lastAnimationEnd();
}

bool Compositor::render() {
  if (layoutPending()) Application::shared().layoutIfNeeded();
  if (!needsRender()) return false;
  return draw(false);
}

void Compositor::renderNow() { draw(true); }

bool Compositor::outsideDamage(const gfx::Painter& p, const View& view) {
  return &p == g_drawing && view.measuredBy_ == g_measureSerial && !view.drawnBox_.intersects(g_drawingArea);
}

bool Compositor::draw(bool whole) {
  Application::shared().layoutIfNeeded();
  const double now = fnd::Clock::current().now();
  const Rect screen{0, 0, double(bitmap_->width()), double(bitmap_->height())};
  whole = whole || !drawnOnce_ || g_wholeScreen || g_lastMeasurer != id_;
  Measure m{now, drawnAt_, ++g_measureSerial, whole ? screen : g_leftScreen.intersection(screen), {}};
  g_wholeScreen = false;
  g_leftScreen = {};
  g_lastMeasurer = id_;
  const auto windows = Application::shared().windows();
  for (const auto& w : windows) measure(*w, AffineTransform::scale(scale_, scale_), screen, m);
  // What shows the pixels beneath it changes with any of them.
  for (bool grew = true; grew;) {
    grew = false;
    for (const Rect& b : m.beneath)
      if (b.intersects(m.damage) && !m.damage.contains(b)) {
        m.damage = m.damage.unionWith(b);
        grew = true;
      }
  }
  drawnGeneration_ = displayGeneration();
  drawnAt_ = now;
  drawnOnce_ = true;
  // Boxes another compositor measured are in its pixels, which may reach past these.
  drawnArea_ = whole ? screen : m.damage.intersection(screen);
  if (drawnArea_.isEmpty()) return false;
  // A first window that fills what is drawn again with an opaque background of its own, before
  // anything else, leaves nothing of a clear to see.
  auto paintsOver = [&](const View& w) {
    if (w.hidden_ || w.maskLayer_ || w.maskView_ || w.cornerRadius_ > 0) return false;
    const ViewPresentation pr = w.presentation(now);
    if (pr.alpha < 1 || !pr.transform.isIdentity() || pr.backgroundColor.a < 1) return false;
    // Its background's edges go to the nearest pixel edges (Painter::pixelAligned); an edge half
    // way between two counts as the inner one.
    auto low = [&](double v) { return std::floor(v * scale_ + 0.5 + 1e-6); };
    auto high = [&](double v) { return std::floor(v * scale_ + 0.5 - 1e-6); };
    const double halfW = pr.bounds.width() / 2, halfH = pr.bounds.height() / 2;
    const double x0 = low(pr.center.x - halfW), x1 = high(pr.center.x + halfW);
    const double y0 = low(pr.center.y - halfH), y1 = high(pr.center.y + halfH);
    return Rect{x0, y0, x1 - x0, y1 - y0}.contains(drawnArea_);
  };
  {
    gfx::Painter p(bitmap_, scale_);
    if (!whole) p.clipPixels(drawnArea_);
    if (windows.empty() || !paintsOver(*windows.front())) p.clearWithinClip(clear_);
    g_drawing = &p;
    g_drawingArea = drawnArea_;
    for (auto& w : windows) w->render(p, now);
    g_drawing = nullptr;
  }
  View::trimRetainedContent();
  ++frames_;
  return true;
}

// Mirrors View::render: what it skips reaches nothing, and each box is where its drawing can go.
Rect Compositor::measure(View& v, const AffineTransform& parent, const Rect& clip, Measure& m) {
  bool changed = v.damaged_ || v.anims_ != nullptr || v.animatedAtLastFrame_ || v.contentAnimationEnd_ > m.since ||
                 v.maskView_ != nullptr;  // a mask view's changes are its own
  Rect box;
  if (!v.hidden_) {
    const ViewPresentation pr = v.presentation(m.now);
    if (pr.alpha >= 0.01f && pr.transform.determinant() != 0) {
      const double w = pr.bounds.width(), h = pr.bounds.height();
      const AffineTransform local = AffineTransform::translation(-w / 2, -h / 2)
                                        .concat(pr.transform)
                                        .concat(AffineTransform::translation(pr.center.x, pr.center.y))
                                        .concat(parent);
      box = reach(local, {0, 0, w, h}, clip);
      const Rect inner = v.clips_ ? box : clip;
      const AffineTransform content = AffineTransform::translation(-pr.bounds.x(), -pr.bounds.y()).concat(local);
      for (const auto& l : v.sublayers_) box = box.unionWith(layerBox(*l, content, inner, m));
      if (v.maskLayer_ && v.maskLayer_->contentAnimationEnd() > m.since) changed = true;
      if (m.layerMoving) changed = true, m.layerMoving = false;
      for (std::size_t i = 0; i < v.subviews_.size(); ++i)
        box = box.unionWith(measure(*v.subviews_[i], content, inner, m));
    }
  }
  v.animatedAtLastFrame_ = v.anims_ != nullptr;
  if (changed || box != v.drawnBox_) m.damage = m.damage.unionWith(v.drawnBox_).unionWith(box);
  v.drawnBox_ = box;
  v.measuredBy_ = m.serial;
  v.damaged_ = false;
  if (!box.isEmpty() && v.showsWhatLiesBeneath()) m.beneath.push_back(box);
  return box;
}

// Mirrors Layer::render.
Rect Compositor::layerBox(const Layer& l, const AffineTransform& parent, const Rect& clip, Measure& m) {
  if (l.hidden_ || l.opacity_ < 0.01f || l.transform_.determinant() == 0) return {};
  if (l.contentAnimationEnd() > m.since) m.layerMoving = true;
  const double w = l.frame_.width(), h = l.frame_.height();
  AffineTransform t = AffineTransform::translation(l.frame_.x(), l.frame_.y()).concat(parent);
  if (!l.transform_.isIdentity())
    t = AffineTransform::translation(-w / 2, -h / 2)
            .concat(l.transform_)
            .concat(AffineTransform::translation(w / 2, h / 2))
            .concat(t);
  Rect box = reach(t, l.bounds().unionWith(l.contentExtent()), clip);
  const Rect inner = l.masksToBounds_ ? reach(t, l.bounds(), clip) : clip;
  for (const auto& s : l.sublayers_) box = box.unionWith(layerBox(*s, t, inner, m));
  return box;
}

}  // namespace ui
