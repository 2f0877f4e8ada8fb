/*
 * Implements the view: geometry kept as center, bounds and transform, with implicit animation
 * tracks recorded when a setter runs inside an animation timing, and a hierarchy whose subviews
 * and sublayers share fractional order keys. Layout runs through setNeedsLayout marks that
 * layoutIfNeeded consumes top-down, while drawing goes render → renderContent → drawOwnContent →
 * renderChildren. drawRetained keeps each view's drawRect output as a bitmap in a
 * most-recently-drawn list under a byte budget. Global counters tie these together: g_generation
 * moves on every visible change, and g_contentEpoch with g_stampClock decide whether kept pixels
 * are still current. Hit testing and point conversion invert the same center/transform/bounds
 * mapping that render applies.
 */
#include "ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <list>
#include <numbers>
#include <optional>
#include <typeinfo>

#include "foundation/RunLoop.h"
#include "render/Bitmap.h"
#include "render/Painter.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Compositor.h"
#include "foundation/Checks.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace ui {

namespace {

// Bumped by every change that can alter the screen; displayGeneration returns it so a caller can
// compare two readings to learn whether anything changed in between.
unsigned long long g_generation = 1;
// Set by every view constructor and setNeedsLayout, read by layoutPending and cleared only by
// clearLayoutPending.
bool g_layoutPending = false;

// Retained content: valid while no unattributed change happened (the epoch) and neither the view
// nor an ancestor was marked after it was drawn (stamps from one clock).
unsigned long long g_contentEpoch = 1;
// contentChanged stamps a view with the next value, and a store records the value current when it
// was drawn, so a store is stale once any stamp on the view or its ancestors is larger.
unsigned long long g_stampClock = 0;
// 64 << 20 is 67,108,864 bytes, the default budget for all kept bitmaps together.
constexpr std::size_t kRetainedContentLimit = 64u << 20;
// Larger content (a long text) is drawn each frame, within the clip, rather than kept whole.
constexpr double kMaxRetainedPixels = 1600.0 * 1600.0;
// Sum of ContentStore::bytes over all stores; dropContent and drawRetained keep it in step.
std::size_t g_retainedBytes = 0;
// Counts device pixels composited from kept bitmaps, read through compositedContentPixels.
std::uint64_t g_compositedPixels = 0;
std::size_t g_retainedLimit = kRetainedContentLimit;
// trimRetainedContent drops from the back, so the least recently drawn content goes first.
std::list<View*> g_retainedOrder;  // most recently drawn first
// Inside a running animation a kept content is put at a fraction of a pixel off rather than drawn
// again; at rest it is drawn at the pixel phase it shows at.
int g_animatedDepth = 0;

// One animated property: presentation mixes from and to by timing.progress(now) until
// timing.end().
template <class T>
struct Track {
  T from, to;
  AnimationTiming timing;
};

// Linear blend: k = 0 gives a, k = 1 gives b, and mix(10, 20, 0.25) gives 12.5.
double mix(double a, double b, double k) { return a + (b - a) * k; }
Point mix(Point a, Point b, double k) { return {mix(a.x, b.x, k), mix(a.y, b.y, k)}; }
Rect mix(const Rect& a, const Rect& b, double k) {
  return {mix(a.x(), b.x(), k), mix(a.y(), b.y(), k), mix(a.width(), b.width(), k), mix(a.height(), b.height(), k)};
}
float mix(float a, float b, double k) { return float(a + (b - a) * k); }
// Colors blend through Color::lerp.
Color mix(const Color& a, const Color& b, double k) { return a.lerp(b, k); }

// Scale, rotation and translation are interpolated apart (the rotation the short way round),
// so a turn does not pass through a flattened matrix.
AffineTransform mix(const AffineTransform& a, const AffineTransform& b, double k) {
  // Splits a matrix into x scale and angle from its first column and y scale from its second; a
  // negative determinant marks a mirror, carried as a negative y scale.
  auto parts = [](const AffineTransform& t, double& sx, double& sy, double& angle) {
    sx = std::hypot(t.a, t.b);
    angle = std::atan2(t.b, t.a);
    sy = std::hypot(t.c, t.d);
    if (t.determinant() < 0) sy = -sy;
  };
  double sxa, sya, ra, sxb, syb, rb;
  parts(a, sxa, sya, ra);
  parts(b, sxb, syb, rb);
  // The angle difference is wrapped into about ±π: from 170° to −170° the raw difference −340°
  // becomes +20°, so the turn takes the short way.
  double d = rb - ra;
  while (d > std::numbers::pi) d -= 2 * std::numbers::pi;
  while (d < -std::numbers::pi) d += 2 * std::numbers::pi;
  double sx = mix(sxa, sxb, k), sy = mix(sya, syb, k), r = ra + d * k;
  // The result is always a scale followed by a rotation; the translation is blended linearly on
  // its own.
  AffineTransform t = AffineTransform::scale(sx, sy).concat(AffineTransform::rotation(r));
  t.tx = mix(a.tx, b.tx, k);
  t.ty = mix(a.ty, b.ty, k);
  return t;
}

// Animation times all come from the foundation clock.
double clockNow() { return fnd::Clock::current().now(); }

// Depth-first, a parent before its children, so every view in a moved subtree hears
// willMoveToWindow.
void willMoveRec(View* v, Window* to) {
  v->willMoveToWindow(to);
  for (auto& s : v->subviews()) willMoveRec(s.get(), to);
}

void didMoveRec(View* v) {
  v->didMoveToWindow();
  for (auto& s : v->subviews()) didMoveRec(s.get());
}

}  // namespace

// One optional track per animatable property; presentation resets each finished track and frees
// the whole struct once none is running.
struct ViewAnimations {
  std::optional<Track<Point>> center;
  std::optional<Track<Rect>> bounds;
  std::optional<Track<float>> alpha;
  std::optional<Track<AffineTransform>> transform;
  std::optional<Track<Color>> background;
};

unsigned long long displayGeneration() { return g_generation; }
// Bumping the epoch makes every kept bitmap stale at once, on top of damaging the whole screen.
void markDisplayChanged() {
  BEXO_ASSERT_MAIN_THREAD("ui::markDisplayChanged (a change to what views draw)");
  ++g_generation;
  ++g_contentEpoch;
  damageWholeScreen();
}
// Leaves the epoch alone: the tree changed but what each view draws did not, so kept bitmaps stay
// usable.
void markCompositionChanged() {
  BEXO_ASSERT_MAIN_THREAD("ui::markCompositionChanged (a change to the view tree)");
  ++g_generation;
  damageWholeScreen();
}

// Only the generation moves; nothing is damaged and no kept content goes stale.
void View::noteChangeOffScreen() { ++g_generation; }

// Flags this view alone; unlike markDisplayChanged it neither damages the whole screen nor stales
// kept content.
void View::markDamaged() {
  BEXO_ASSERT_MAIN_THREAD("ui::markCompositionChanged (a change to the view tree)");
  ++g_generation;
  damaged_ = true;
}

namespace {

// The smallest box holding every pixel of `b` that is not all zero (empty: x1 == x0).
struct InkBox {
  // Pixel columns x0..x1 and rows y0..y1 of a bitmap, ends exclusive; x1 == x0 means nothing is
  // inked.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Reads each pixel as one 32-bit value at the bitmap's stride. Rows are trimmed from the top and
// bottom first, then each remaining row only scans up to the current x0 from the left and x1 from
// the right, since the box can only grow: with w = 100 and a first row inked at 40..59, later rows
// check only columns 0..39 and 60..99.
InkBox inkOf(const gfx::Bitmap& b) {
  const int w = b.width(), h = b.height();
  const std::uint8_t* data = b.data();
  auto row = [&](int y) {
    return reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(b.stride()));
  };
  // Whole rows are compared with a clear one, which memcmp does many pixels at a time.
  static thread_local std::vector<std::uint32_t> clearRow;
  // Kept per thread and only ever grown, so a wider bitmap later extends it with zeros.
  if (clearRow.size() < std::size_t(w)) clearRow.resize(std::size_t(w), 0);
  auto blank = [&](int y) { return std::memcmp(row(y), clearRow.data(), std::size_t(w) * 4) == 0; };
  // Eight clear pixels at a time first: a chart's rows are clear across most of their width.
  constexpr int kRun = 8;
  // memcpy reads the eight pixels as four 64-bit words with no alignment demand; the OR is zero
  // only if all are clear.
  auto clearRun = [](const std::uint32_t* p) {
    std::uint64_t a, b, c, d;
    std::memcpy(&a, p, 8), std::memcpy(&b, p + 2, 8), std::memcpy(&c, p + 4, 8), std::memcpy(&d, p + 6, 8);
    return (a | b | c | d) == 0;
  };
  InkBox ink;
  while (ink.y0 < h && blank(ink.y0)) ++ink.y0;
  // A fully clear bitmap gives the empty default box.
  if (ink.y0 == h) return {};
  ink.y1 = h;
  while (blank(ink.y1 - 1)) --ink.y1;
  // x0 starts at w and x1 at 0, so the first inked row sets both and later rows can only widen
  // them.
  ink.x0 = w;
  for (int y = ink.y0; y < ink.y1; ++y) {
    const std::uint32_t* r = row(y);
    int first = 0;
    while (first + kRun <= ink.x0 && clearRun(r + first)) first += kRun;
    while (first < ink.x0 && r[first] == 0) ++first;
    ink.x0 = first;
    int last = w;
    while (last - kRun >= ink.x1 && clearRun(r + last - kRun)) last -= kRun;
    while (last > ink.x1 && r[last - 1] == 0) --last;
    ink.x1 = last;
  }
  return ink;
}

}  // namespace

// Kept pixels of one view's drawRect, valid only for the same bounds, scale, epoch and a drawnAt
// not older than any stamp up the chain.
struct View::ContentStore {
  std::shared_ptr<gfx::Bitmap> pixels;
  double scaleX = 0, scaleY = 0, phaseX = 0, phaseY = 0;  // pixels per point; offset within a pixel
  InkBox ink;  // of the pixels, so that a frame composites only what shows
  Rect bounds;
  unsigned long long epoch = 0, drawnAt = 0;
  std::size_t bytes = 0;
  // Position in g_retainedOrder, so the entry can be moved to the front or erased without a
  // search.
  std::list<View*>::iterator order;
};
bool layoutPending() { return g_layoutPending; }
void clearLayoutPending() { g_layoutPending = false; }

// Places content of size c in b. Empty content gives b. With b = 100×50 at the origin and c =
// 200×200, ScaleAspectFit takes s = min(0.5, 0.25) = 0.25 for a 50×50 box at (25, 0);
// ScaleAspectFill takes s = 0.5 for 100×100 at (0, −25).
Rect contentModeRect(ContentMode mode, Size c, const Rect& b) {
  if (c.width <= 0 || c.height <= 0) return b;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw: return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      double sx = b.width() / c.width, sy = b.height() / c.height;
      double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      Size sz{c.width * s, c.height * s};
      return {b.midX() - sz.width / 2, b.midY() - sz.height / 2, sz.width, sz.height};
    }
    default: break;
  }
  // The remaining modes keep the content at its own size, centred by default, then pinned to the
  // named edge or corner.
  double x = b.midX() - c.width / 2, y = b.midY() - c.height / 2;
  switch (mode) {
    case ContentMode::Top: y = b.minY(); break;
    case ContentMode::Bottom: y = b.maxY() - c.height; break;
    case ContentMode::Left: x = b.minX(); break;
    case ContentMode::Right: x = b.maxX() - c.width; break;
    case ContentMode::TopLeft: x = b.minX(), y = b.minY(); break;
    case ContentMode::TopRight: x = b.maxX() - c.width, y = b.minY(); break;
    case ContentMode::BottomLeft: x = b.minX(), y = b.maxY() - c.height; break;
    case ContentMode::BottomRight: x = b.maxX() - c.width, y = b.maxY() - c.height; break;
    default: break;
  }
  return {x, y, c.width, c.height};
}

View::View() {
  BEXO_ASSERT_MAIN_THREAD("ui::View::View (making a view)");
  // A new view always leaves a layout pass pending.
  g_layoutPending = true;
}

View::View(const Rect& frame) : View() {
  // The frame becomes a zero-origin bounds of its size and a center at its middle.
  bounds_ = {0, 0, frame.width(), frame.height()};
  center_ = frame.center();
}

// Clears the back-pointers of subviews, sublayers, the mask layer and gestures so none refers to
// this view, and drops kept content so the byte total and the list stay in step.
View::~View() {
  for (auto& s : subviews_) s->superview_ = nullptr;
  for (auto& l : sublayers_) l->hostView_ = nullptr;
  if (maskLayer_) maskLayer_->hostView_ = nullptr;
  for (auto& g : gestures_) g->view_ = nullptr;
  dropContent();
  // Off the screen already: leaving its superview marked where it was.
  ++g_generation;
}

// ---- geometry ----

Rect View::frame() const {
  // Bounds size around the center: bounds 100×50 with center (200, 100) gives (150, 75, 100, 50);
  // with a transform it is the box around the transformed rectangle.
  double w = bounds_.width(), h = bounds_.height();
  if (transform_.isIdentity()) return {center_.x - w / 2, center_.y - h / 2, w, h};
  return transform_.apply(Rect{-w / 2, -h / 2, w, h}).offsetBy(center_.x, center_.y);
}

// Non-finite input is ignored. Only the size reaches the bounds, so a bounds origin (a scroll
// offset) is kept, and the position goes in as the center.
void View::setFrame(const Rect& f) {
  BEXO_ASSERT_MAIN_THREAD("ui::View::setFrame");
  if (!std::isfinite(f.x()) || !std::isfinite(f.y()) || !std::isfinite(f.width()) || !std::isfinite(f.height()))
    return;
  Rect b = bounds_;
  b.size = f.size;
  if (b != bounds_) setBounds(b);
  setCenter(f.center());
}

void View::setBounds(const Rect& b) { setBoundsInternal(b); }

// Inside an animation the track starts from the value on screen now, so retargeting mid-flight
// continues without a jump; outside one, a plain set cancels any running bounds track.
void View::setBoundsInternal(const Rect& b) {
  if (b == bounds_) return;
  if (const AnimationTiming* t = currentAnimationTiming()) {
    Rect from = presentation(clockNow()).bounds;
    if (!anims_) anims_ = std::make_unique<ViewAnimations>();
    anims_->bounds = Track<Rect>{from, b, *t};
    noteAnimation(*t);
  } else if (anims_) {
    anims_->bounds.reset();
  }
  Rect old = bounds_;
  bounds_ = b;
  // Only a size change lays out this view and its superview and resizes subviews from the old
  // size; a change of origin alone just damages.
  if (old.size != b.size) {
    setNeedsLayout();
    if (superview_) superview_->setNeedsLayout();
    if (autoresizesSubviews_) resizeSubviews(old.size);
  }
  markDamaged();
}

void View::setCenter(Point c) {
  // Equal or non-finite centers are ignored before any animation is recorded.
  if (c == center_ || !std::isfinite(c.x) || !std::isfinite(c.y)) return;
  if (const AnimationTiming* t = currentAnimationTiming()) {
    Point from = presentation(clockNow()).center;
    if (!anims_) anims_ = std::make_unique<ViewAnimations>();
    anims_->center = Track<Point>{from, c, *t};
    noteAnimation(*t);
  } else if (anims_) {
    anims_->center.reset();
  }
  center_ = c;
  markDamaged();
}

void View::setTransform(const AffineTransform& t) {
  if (t == transform_) return;
  if (const AnimationTiming* timing = currentAnimationTiming()) {
    AffineTransform from = presentation(clockNow()).transform;
    if (!anims_) anims_ = std::make_unique<ViewAnimations>();
    anims_->transform = Track<AffineTransform>{from, t, *timing};
    noteAnimation(*timing);
  } else if (anims_) {
    anims_->transform.reset();
  }
  transform_ = t;
  markDamaged();
}

void View::setX(double v) {
  // Each of these setters reads frame(), changes one value and writes it back through setFrame, so
  // the other values keep their frame values.
  Rect f = frame();
  f.origin.x = v;
  setFrame(f);
}
void View::setY(double v) {
  Rect f = frame();
  f.origin.y = v;
  setFrame(f);
}
void View::setWidth(double v) {
  Rect f = frame();
  f.size.width = v;
  setFrame(f);
}
void View::setHeight(double v) {
  Rect f = frame();
  f.size.height = v;
  setFrame(f);
}
void View::setOrigin(Point p) {
  Rect f = frame();
  f.origin = p;
  setFrame(f);
}
void View::setSize(Size s) {
  Rect f = frame();
  f.size = s;
  setFrame(f);
}
void View::setCenterX(double v) { setCenter({v, center_.y}); }
void View::setCenterY(double v) { setCenter({center_.x, v}); }

// Spreads a size change over the flexible parts of each subview's autoresizing mask, in proportion
// to their current sizes (negatives count as 0, equal shares when all are 0). Width +30 for a
// subview at x 10, width 40, right margin 50, with FlexibleWidth|FlexibleRightMargin: width gains
// 30·40/90 ≈ 13.3, the margin 16.7 by staying unapplied, x is unchanged.
void View::resizeSubviews(Size oldSize) {
  double dw = bounds_.width() - oldSize.width, dh = bounds_.height() - oldSize.height;
  if (dw == 0 && dh == 0) return;
  // The change is shared by the flexible parts in proportion to their sizes (equally when
  // they are all zero).
  auto share = [](double delta, double total, bool fa, double a, bool fb, double b, bool fc, double c,
                  double& da, double& db, double& dc) {
    da = db = dc = 0;
    int n = int(fa) + int(fb) + int(fc);
    if (n == 0 || delta == 0) return;
    double sum = (fa ? std::max(0.0, a) : 0) + (fb ? std::max(0.0, b) : 0) + (fc ? std::max(0.0, c) : 0);
    (void)total;
    if (sum <= 0) {
      if (fa) da = delta / n;
      if (fb) db = delta / n;
      if (fc) dc = delta / n;
      return;
    }
    if (fa) da = delta * std::max(0.0, a) / sum;
    if (fb) db = delta * std::max(0.0, b) / sum;
    if (fc) dc = delta * std::max(0.0, c) / sum;
  };
  // Iterates a copy, so the loop does not depend on subviews_ staying unchanged while frames are
  // set.
  auto subs = subviews_;
  for (auto& s : subs) {
    unsigned m = s->autoresizing_;
    if (m == AutoresizingNone) continue;
    Rect f = s->frame();
    double dl, dwid, dr, dt, dhgt, db;
    share(dw, oldSize.width, m & FlexibleLeftMargin, f.x(), m & FlexibleWidth, f.width(), m & FlexibleRightMargin,
          oldSize.width - f.maxX(), dl, dwid, dr);
    share(dh, oldSize.height, m & FlexibleTopMargin, f.y(), m & FlexibleHeight, f.height(),
          m & FlexibleBottomMargin, oldSize.height - f.maxY(), dt, dhgt, db);
    f.origin.x += dl;
    f.size.width += dwid;
    f.origin.y += dt;
    f.size.height += dhgt;
    s->setFrame(f);
  }
}

// ---- appearance ----

void View::setBackgroundColor(const Color& c) {
  if (c == background_) return;
  if (const AnimationTiming* t = currentAnimationTiming()) {
    Color from = presentation(clockNow()).backgroundColor;
    if (!anims_) anims_ = std::make_unique<ViewAnimations>();
    anims_->background = Track<Color>{from, c, *t};
    noteAnimation(*t);
  } else if (anims_) {
    anims_->background.reset();
  }
  background_ = c;
  // contentChanged rather than markDamaged: the new stamp also makes kept pixels of this view and
  // every descendant stale, since drawRetained checks stamps up the ancestor chain.
  contentChanged();
}

void View::setAlpha(float a) {
  // Clamped before comparing, so setting 1.5 on a view at 1 is no change.
  a = std::clamp(a, 0.0f, 1.0f);
  if (a == alpha_) return;
  if (const AnimationTiming* t = currentAnimationTiming()) {
    float from = presentation(clockNow()).alpha;
    if (!anims_) anims_ = std::make_unique<ViewAnimations>();
    anims_->alpha = Track<float>{from, a, *t};
    noteAnimation(*t);
  } else if (anims_) {
    anims_->alpha.reset();
  }
  alpha_ = a;
  // Alpha is applied while compositing, through a group, so kept pixels stay valid.
  markDamaged();
}

void View::setHidden(bool h) {
  if (h == hidden_) return;
  hidden_ = h;
  markDamaged();
}

void View::setClipsToBounds(bool c) {
  if (c == clips_) return;
  clips_ = c;
  markDamaged();
}

void View::setCornerRadius(double r) {
  if (r == cornerRadius_) return;
  cornerRadius_ = std::max(0.0, r);
  contentChanged();
}

void View::setBorderWidth(double w) {
  if (w == borderWidth_) return;
  borderWidth_ = std::max(0.0, w);
  contentChanged();
}

void View::setBorderColor(const Color& c) {
  if (c == borderColor_) return;
  borderColor_ = c;
  contentChanged();
}

void View::setZPosition(double z) {
  if (z == zPosition_) return;
  zPosition_ = z;
  markDamaged();
}

void View::setContentMode(ContentMode m) {
  if (m == contentMode_) return;
  contentMode_ = m;
  contentChanged();
}

// The first view up the chain with a tint of its own decides; with none, rgb255(0, 122, 255).
Color View::tintColor() const {
  for (const View* v = this; v; v = v->superview_)
    if (v->hasTint_) return v->tint_;
  return Color::rgb255(0, 122, 255);
}

void View::setTintColor(const Color& c) {
  tint_ = c;
  hasTint_ = true;
  // Descendants inherit the tint, so all kept content is made stale and the whole screen damaged.
  markDisplayChanged();
}

// ---- hierarchy ----

Window* View::window() const {
  const View* v = this;
  while (v->superview_) v = v->superview_;
  // Non-null only when the root of the chain is a window.
  return v->isWindow_ ? static_cast<Window*>(const_cast<View*>(v)) : nullptr;
}

double View::appendKey() { return nextKey_++; }

// A key just below `key` and above every child key smaller than it.
double View::keyBefore(double key) const {
  double below = key - 1;
  bool found = false;
  for (auto& s : subviews_)
    if (s->orderKey_ < key && (!found || s->orderKey_ > below)) below = s->orderKey_, found = true;
  for (auto& l : sublayers_)
    if (l->orderKey_ < key && (!found || l->orderKey_ > below)) below = l->orderKey_, found = true;
  return (below + key) / 2;
}

// Renumbers subviews and sublayers together as 1, 2, 3… in their current key order, keeping their
// interleaving, and sets nextKey_ after the last.
void View::renewOrderKeys() {
  struct Item {
    double key;
    double* slot;
  };
  std::vector<Item> items;
  for (auto& s : subviews_) items.push_back({s->orderKey_, &s->orderKey_});
  for (auto& l : sublayers_) items.push_back({l->orderKey_, &l->orderKey_});
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
  double k = 1;
  for (auto& it : items) *it.slot = k++;
  nextKey_ = k;
}

void View::attach(std::shared_ptr<View> v, std::size_t index) {
  BEXO_ASSERT_MAIN_THREAD("ui::View::addSubview");
  index = std::min(index, subviews_.size());
  // The key is taken before the insert: the end gets a fresh key, otherwise one just below the
  // view now at index.
  double key = index == subviews_.size() ? appendKey() : keyBefore(subviews_[index]->orderKey_);
  Window* from = v->window();
  Window* to = window();
  // Window notifications run only when the window changes, and the will-calls come before any
  // field changes.
  v->willMoveToSuperview(this);
  if (from != to) willMoveRec(v.get(), to);
  v->superview_ = this;
  v->orderKey_ = key;
  View* raw = v.get();
  subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), std::move(v));
  // Repeated halving can produce a key equal to or out of order with a neighbour; then all keys
  // are renumbered.
  if (index > 0 && subviews_[index - 1]->orderKey_ >= key) renewOrderKeys();
  if (index + 1 < subviews_.size() && subviews_[index + 1]->orderKey_ <= key) renewOrderKeys();
  raw->didMoveToSuperview();
  if (from != to) didMoveRec(raw);
  didAddSubview(raw);
  raw->setNeedsLayout();
  // A subtree that still needs layout must be reachable from the root, so this view's ancestors
  // are marked.
  if (raw->subtreeNeedsLayout_) markAncestorsForLayout();
  raw->markDamaged();
}

// Index size + 1 is clamped to the end, placing the view on top.
void View::addSubview(std::shared_ptr<View> v) { insertSubview(std::move(v), subviews_.size() + 1); }

void View::insertSubview(std::shared_ptr<View> v, std::size_t index) {
  // isDescendantOf counts the view itself, so adding a view to itself or to one of its descendants
  // is refused.
  if (!v || isDescendantOf(v.get())) return;  // no cycles
  // Reordering in the same parent sends no notifications. The index is adjusted for the removal:
  // [A, B, C] moving A to 2 gives at 0, index 1, [B, A, C], so A lands before C as it would have.
  if (v->superview_ == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), v);
    std::size_t at = std::size_t(it - subviews_.begin());
    subviews_.erase(it);
    if (index > at && index != std::size_t(-1)) --index;
    index = std::min(index, subviews_.size());
    v->orderKey_ = index == subviews_.size() ? appendKey() : keyBefore(subviews_[index]->orderKey_);
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), v);
    renewOrderKeys();
    v->markDamaged();
    return;
  }
  // From another parent the view is first removed, with all its notifications, then attached.
  if (v->superview_) v->removeFromSuperview();
  attach(std::move(v), index);
}

// An unknown sibling puts the view on top.
void View::insertSubviewAbove(std::shared_ptr<View> v, const View* sibling) {
  for (std::size_t i = 0; i < subviews_.size(); ++i)
    if (subviews_[i].get() == sibling) return insertSubview(std::move(v), i + 1);
  addSubview(std::move(v));
}

// An unknown sibling puts the view at the bottom.
void View::insertSubviewBelow(std::shared_ptr<View> v, const View* sibling) {
  for (std::size_t i = 0; i < subviews_.size(); ++i)
    if (subviews_[i].get() == sibling) return insertSubview(std::move(v), i);
  insertSubview(std::move(v), 0);
}

void View::removeFromSuperview() {
  BEXO_ASSERT_MAIN_THREAD("ui::View::removeFromSuperview");
  View* sup = superview_;
  if (!sup) return;
  auto it = std::find_if(sup->subviews_.begin(), sup->subviews_.end(),
                         [this](const std::shared_ptr<View>& s) { return s.get() == this; });
  if (it == sup->subviews_.end()) return;
  // Holds the view alive while the superview's array drops its reference.
  std::shared_ptr<View> keep = *it;  // alive until this function returns
  // A first responder inside the removed subtree resigns before any notification.
  if (Responder* fr = Application::shared().firstResponder()) {
    if (auto* fv = dynamic_cast<View*>(fr); fv && fv->isDescendantOf(this)) fv->resignFirstResponder();
  }
  sup->willRemoveSubview(this);
  Window* from = window();
  willMoveToSuperview(nullptr);
  if (from) willMoveRec(this, nullptr);
  // Searched again, since the callbacks above may have changed the superview's subviews.
  it = std::find(sup->subviews_.begin(), sup->subviews_.end(), keep);
  if (it != sup->subviews_.end()) sup->subviews_.erase(it);
  superview_ = nullptr;
  didMoveToSuperview();
  if (from) didMoveRec(this);
  sup->setNeedsLayout();
  // The area it last drew on is damaged, so what was under it is drawn again.
  noteLeftScreen(drawnBox_, measuredBy_);  // where it was is drawn again
  drawnBox_ = {};
  damaged_ = true;
  ++g_generation;
}

// A fresh appendKey is larger than every key handed out so far, so the view goes above all
// siblings and sublayers.
void View::bringSubviewToFront(const View* v) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [v](auto& s) { return s.get() == v; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  keep->orderKey_ = appendKey();
  subviews_.push_back(std::move(keep));
  subviews_.back()->markDamaged();
}

void View::sendSubviewToBack(const View* v) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [v](auto& s) { return s.get() == v; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  // Starting from 0, the new key is at most −1 and below every subview and sublayer: with lowest
  // key 1 it becomes −1.
  double lowest = 0;
  for (auto& s : subviews_) lowest = std::min(lowest, s->orderKey_);
  for (auto& l : sublayers_) lowest = std::min(lowest, l->orderKey_);
  keep->orderKey_ = lowest - 1;
  subviews_.insert(subviews_.begin(), std::move(keep));
  subviews_.front()->markDamaged();
}

// True for the view itself as well as any ancestor.
bool View::isDescendantOf(const View* v) const {
  for (const View* p = this; p; p = p->superview_)
    if (p == v) return true;
  return false;
}

View* View::viewWithTag(int t) {
  // Depth-first, self before children, first match wins.
  if (tag_ == t) return this;
  for (auto& s : subviews_)
    if (View* f = s->viewWithTag(t)) return f;
  return nullptr;
}

View* View::viewWithIdentifier(std::string_view id) {
  if (identifier_ == id) return this;
  for (auto& s : subviews_)
    if (View* f = s->viewWithIdentifier(id)) return f;
  return nullptr;
}

// ---- layout ----

void View::markAncestorsForLayout() {
  // Marks this view and every ancestor, without stopping early.
  for (View* v = this; v; v = v->superview_) v->subtreeNeedsLayout_ = true;
}

void View::setNeedsLayout() {
  BEXO_ASSERT_MAIN_THREAD("ui::View::setNeedsLayout");
  needsLayout_ = true;
  g_layoutPending = true;
  // Walks up only until a view already marked, since everything above it was marked when it was.
  for (View* v = this; v && !v->subtreeNeedsLayout_; v = v->superview_) v->subtreeNeedsLayout_ = true;
  // An ancestor chain cut short by a re-parenting still needs its marks.
  if (superview_ && !superview_->subtreeNeedsLayout_) markAncestorsForLayout();
}

// Runs layoutSubviews, wrapped in the controller's hooks, up to 4 times while it keeps marking
// itself again, then lays out children from a copy, skipping any moved elsewhere meanwhile.
void View::layoutIfNeeded() {
  BEXO_ASSERT_MAIN_THREAD("ui::View::layoutIfNeeded");
  if (!subtreeNeedsLayout_ && !needsLayout_) return;
  for (int pass = 0; pass < 4 && needsLayout_; ++pass) {
    needsLayout_ = false;
    if (controller_) controller_->viewWillLayoutSubviews();
    layoutSubviews();
    if (controller_) controller_->viewDidLayoutSubviews();
  }
  subtreeNeedsLayout_ = false;
  auto subs = subviews_;  // layout may change the tree
  for (auto& s : subs)
    if (s->superview_ == this) s->layoutIfNeeded();
}

void View::layoutSubviews() {}

// By default a view fits its current size.
Size View::sizeThatFits(Size) const { return bounds_.size; }

// The frame origin is kept, so the center moves: a 100×40 view at (0, 0) fitting 60×20 gets center
// (30, 10).
void View::sizeToFit() {
  Size s = sizeThatFits(bounds_.size);
  Rect f = frame();
  f.size = s;
  setFrame(f);
}

// ---- drawing ----

void View::contentChanged() {
  BEXO_ASSERT_MAIN_THREAD("ui::View::setNeedsDisplay");
  // Each call takes a new, larger stamp from the shared clock.
  contentStamp_ = ++g_stampClock;
  markDamaged();
}

void View::noteContentAnimation(const AnimationTiming& timing) {
  // Keeps the latest end when animations overlap.
  contentAnimationEnd_ = std::max(contentAnimationEnd_, timing.end());
  noteAnimation(timing);
  markDamaged();
}

void View::setNeedsDisplay() { contentChanged(); }

// Only this base version sets the flag, which is how drawOwnContent learns that a subclass has no
// drawing of its own.
void View::drawRect(gfx::Painter&, const Rect&) { defaultDrawRectRan_ = true; }

void View::setRetainsContent(bool retains) {
  if (retains == retainsContent_) return;
  retainsContent_ = retains;
  // Dropping the option frees the kept pixels at once.
  if (!retains) dropContent();
  contentChanged();
}

void View::setRetainedContentLimit(std::size_t bytes) {
  g_retainedLimit = bytes;
  // Lowering the limit trims right away.
  trimRetainedContent();
}

void View::trimRetainedContent() {
  while (g_retainedBytes > g_retainedLimit && !g_retainedOrder.empty()) g_retainedOrder.back()->dropContent();
}

std::size_t View::retainedContentBytes() { return g_retainedBytes; }
std::uint64_t compositedContentPixels() { return g_compositedPixels; }

// Unlinks the store from both the byte total and the list.
void View::dropContent() {
  if (!store_) return;
  g_retainedBytes -= store_->bytes;
  g_retainedOrder.erase(store_->order);
  store_.reset();
}

void View::drawOwnContent(gfx::Painter& p, const Rect& b) {
  // Nothing to do for a view known to draw nothing or whose bounds miss the clip.
  if (ownContent_ == OwnContent::None || !p.clipBounds().intersects(b)) return;
  if (retainsContent_) {
    if (ownContent_ == OwnContent::Unknown) {
      // Told by a run that can draw nothing, so a view without content of its own keeps no pixels.
      static const auto probeTarget = gfx::Bitmap::create(1, 1);
      // A 1×1 bitmap with an empty clip: drawRect runs but lands nothing, and only whether the
      // base drawRect ran is learned.
      gfx::Painter probe(probeTarget, 1);
      probe.clipRect({});
      defaultDrawRectRan_ = false;
      drawRect(probe, b);
      ownContent_ = defaultDrawRectRan_ ? OwnContent::None : OwnContent::Some;
      if (ownContent_ == OwnContent::None) return;
    }
    if (drawRetained(p, b)) return;
  }
  p.save();
  p.clipRect(b);
  defaultDrawRectRan_ = false;
  drawRect(p, b);
  p.restore();
  // Without retention the first real draw classifies the view instead.
  if (ownContent_ == OwnContent::Unknown) ownContent_ = defaultDrawRectRan_ ? OwnContent::None : OwnContent::Some;
}

// Puts back the kept pixels of drawRect, drawing them first when there are none for this size,
// scale and pixel phase or they are out of date. False when the transform is not a plain scale
// (or the content too large): the caller draws directly.
bool View::drawRetained(gfx::Painter& p, const Rect& b) {
  // The newest stamp on the view or any ancestor; kept pixels drawn before it are stale.
  unsigned long long marked = contentStamp_;
  for (const View* v = superview_; v; v = v->superview_) marked = std::max(marked, v->contentStamp_);
  ContentStore* kept = store_.get();
  // Current means same epoch, drawn no earlier than the newest stamp, and the same bounds.
  const bool current = kept && kept->epoch == g_contentEpoch && kept->drawnAt >= marked && kept->bounds == b;
  const AffineTransform t = p.transform();
  // No rotation or shear and positive scales on both axes.
  const bool plainScale = t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0;
  // While an ancestor animates, current pixels at another scale or under a turn are drawn through
  // the painter's transform with the fast filter instead of being drawn again.
  if (current && g_animatedDepth > 0 && !(plainScale && kept->scaleX == t.a && kept->scaleY == t.d)) {
    // Scaled or turned by a running animation: the kept pixels go through the transform as they are.
    g_retainedOrder.splice(g_retainedOrder.begin(), g_retainedOrder, kept->order);
    g_compositedPixels += std::uint64_t(kept->pixels->width()) * std::uint64_t(kept->pixels->height());
    p.drawBitmap(*kept->pixels,
                 {b.x() - kept->phaseX / kept->scaleX, b.y() - kept->phaseY / kept->scaleY,
                  kept->pixels->width() / kept->scaleX, kept->pixels->height() / kept->scaleY},
                 1, gfx::ImageFilter::Fast);
    return true;
  }
  // Any other transform leaves drawing to the caller.
  if (!plainScale) return false;
  const double w = b.width() * t.a, h = b.height() * t.d;
  // w and h are device pixels; 100×40 points at scale 2 is 200×80 = 16,000, well under 1600² =
  // 2,560,000. The negated test also rejects NaN.
  if (!(w >= 1 && h >= 1 && w * h <= kMaxRetainedPixels)) return false;
  // Splits a device coordinate into a whole pixel and a phase in [0, 1), snapping within 1e-6:
  // 10.25 gives 10 and 0.25; 10.9999999 gives 11 and 0.
  auto pixelOf = [](double v, double& phase) {
    double whole = std::floor(v);
    phase = v - whole;
    if (phase < 1e-6) phase = 0;
    if (phase > 1 - 1e-6) whole += 1, phase = 0;
    return whole;
  };
  double phaseX, phaseY;
  const double px = pixelOf(t.a * b.x() + t.tx, phaseX), py = pixelOf(t.d * b.y() + t.ty, phaseY);
  const bool sameScale = current && kept->scaleX == t.a && kept->scaleY == t.d;
  const bool samePhase = sameScale && kept->phaseX == phaseX && kept->phaseY == phaseY;
  // Drawn again when the phase differs, except at the same scale during an animation, where the
  // kept pixels are placed at a fractional offset instead.
  if (!samePhase && !(sameScale && g_animatedDepth > 0)) {
    // The bitmap covers the phase too: phase 0.25 and w 200 make 201 pixels.
    const int pw = int(std::ceil(phaseX + w - 1e-6)), ph = int(std::ceil(phaseY + h - 1e-6));
    std::shared_ptr<gfx::Bitmap> pixels;
    // A bitmap of the same pixel size is cleared and reused rather than allocated again.
    if (kept && kept->pixels->width() == pw && kept->pixels->height() == ph) {
      pixels = std::move(kept->pixels);  // drawn over in place: a chart fed every frame allocates nothing
      pixels->fill({});
    } else {
      pixels = gfx::Bitmap::create(pw, ph);
    }
    {
      // Points map to device pixels at t.a (y corrected to t.d), shifted by the phase, with b's
      // origin at the bitmap's corner and drawing clipped to b.
      gfx::Painter sp(pixels, t.a);
      if (t.d != t.a) sp.scaleBy(1, t.d / t.a);
      sp.translate(phaseX / t.a, phaseY / t.d);
      sp.translate(-b.x(), -b.y());
      sp.clipRect(b);
      drawRect(sp, b);
    }
    // A first store enters at the front of the list.
    if (!store_) {
      store_ = std::make_unique<ContentStore>();
      g_retainedOrder.push_front(this);
      store_->order = g_retainedOrder.begin();
    }
    kept = store_.get();
    // The old size is taken out of the total before the new one is added.
    g_retainedBytes -= kept->bytes;
    kept->bytes = std::size_t(pixels->stride()) * std::size_t(pixels->height());
    g_retainedBytes += kept->bytes;
    kept->ink = inkOf(*pixels);
    kept->pixels = std::move(pixels);
    kept->scaleX = t.a, kept->scaleY = t.d, kept->phaseX = phaseX, kept->phaseY = phaseY;
    kept->bounds = b;
    kept->epoch = g_contentEpoch;
    // Recording the clock now means any later contentChanged on this view or an ancestor outdates
    // these pixels.
    kept->drawnAt = g_stampClock;
  }
  // Using the store moves it to the front, so trimming spares it longest.
  g_retainedOrder.splice(g_retainedOrder.begin(), g_retainedOrder, kept->order);
  const InkBox& ink = kept->ink;
  // An empty ink box composites nothing.
  if (ink.x1 == ink.x0) return true;
  // Most of a label's pixels are clear: composite only the device pixels the ink can reach (a
  // fraction of a pixel spreads it into the next), within the bitmap's own edges.
  const double x = px + phaseX - kept->phaseX, y = py + phaseY - kept->phaseY;
  // x is the bitmap's left edge in device pixels, equal to px when the phase matches: px 10, phase
  // 0.3, kept phase 0.1 give x = 10.2. With ink x0 = 5, floor(15.2) = 15, larger than 10.2, so
  // compositing starts at 15.
  const double x0 = std::max(x, std::floor(x + ink.x0));
  const double x1 = std::min(x + kept->pixels->width(), std::ceil(x + ink.x1));
  const double y0 = std::max(y, std::floor(y + ink.y0));
  const double y1 = std::min(y + kept->pixels->height(), std::ceil(y + ink.y1));
  // The composited area is handed back to the painter in points.
  const Rect area{(x0 - t.tx) / t.a, (y0 - t.ty) / t.d, (x1 - x0) / t.a, (y1 - y0) / t.d};
  g_compositedPixels += std::uint64_t((x1 - x0) * (y1 - y0));
  p.drawBitmapAtPixel(*kept->pixels, x, y, &area);
  return true;
}

void View::addSublayer(std::shared_ptr<Layer> layer) { insertSublayer(std::move(layer), sublayers_.size()); }

// Removed from any previous superlayer first; the key comes from the same sequence as subviews',
// so layers interleave with views.
void View::insertSublayer(std::shared_ptr<Layer> layer, std::size_t index) {
  if (!layer) return;
  layer->removeFromSuperlayer();
  index = std::min(index, sublayers_.size());
  layer->orderKey_ = index == sublayers_.size() ? appendKey() : keyBefore(sublayers_[index]->orderKey_);
  layer->hostView_ = this;
  sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), std::move(layer));
  markDamaged();
}

void View::setMaskLayer(std::shared_ptr<Layer> mask) {
  // The old mask loses its host before the new one is attached.
  if (maskLayer_) maskLayer_->hostView_ = nullptr;
  if (mask) mask->removeFromSuperlayer();
  maskLayer_ = std::move(mask);
  if (maskLayer_) maskLayer_->hostView_ = this;
  markDamaged();
}

void View::setMaskView(std::shared_ptr<View> mask) {
  maskView_ = std::move(mask);
  markDamaged();
}

// Model values overlaid by running tracks. An infinite now, as snapshots use, gives the model
// values untouched. Finished tracks are reset here, and the whole anims_ once none runs, so
// reading the presentation also ends animations.
ViewPresentation View::presentation(double now) const {
  ViewPresentation p{center_, bounds_, alpha_, transform_, background_};
  if (!anims_ || std::isinf(now)) return p;
  bool running = false;
  auto apply = [&](auto& track, auto& out) {
    if (!track) return;
    if (now >= track->timing.end()) {
      track.reset();
      return;
    }
    running = true;
    out = mix(track->from, track->to, track->timing.progress(now));
  };
  apply(anims_->center, p.center);
  apply(anims_->bounds, p.bounds);
  apply(anims_->alpha, p.alpha);
  apply(anims_->transform, p.transform);
  apply(anims_->background, p.backgroundColor);
  if (!running) anims_.reset();
  // Clamped after mixing, so a timing whose progress leaves [0, 1] cannot give an alpha outside
  // it.
  p.alpha = std::clamp(p.alpha, 0.0f, 1.0f);
  return p;
}

// The same mapping as frame(), on presented values.
Rect View::presentationFrame(double now) const {
  ViewPresentation p = presentation(now);
  double w = p.bounds.width(), h = p.bounds.height();
  if (p.transform.isIdentity()) return {p.center.x - w / 2, p.center.y - h / 2, w, h};
  return p.transform.apply(Rect{-w / 2, -h / 2, w, h}).offsetBy(p.center.x, p.center.y);
}

void View::removeAllAnimations() {
  anims_.reset();
  markDamaged();
}

void View::render(gfx::Painter& p, double now) {
  // Hidden views and views outside the damaged area are skipped before any presentation is
  // computed.
  if (hidden_ || Compositor::outsideDamage(p, *this)) return;
  ViewPresentation pr = presentation(now);
  // Nearly transparent views and singular transforms draw nothing.
  if (pr.alpha < 0.01f || pr.transform.determinant() == 0) return;
  const bool animated = anims_ != nullptr;
  // Counts animated views on the current path, so drawRetained in descendants knows an animation
  // is running.
  g_animatedDepth += animated;
  p.save();
  // Center, then transform, then back half the size, so the bounds' top-left lands at the painter
  // origin.
  p.translate(pr.center.x, pr.center.y);
  if (!pr.transform.isIdentity()) p.concat(pr.transform);
  p.translate(-pr.bounds.width() / 2, -pr.bounds.height() / 2);
  renderContent(p, now, pr);
  p.restore();
  g_animatedDepth -= animated;
}

// Draws in the painter's own coordinates, with no center or transform applied, as snapshots need.
void View::renderLocal(gfx::Painter& p, double now) {
  ViewPresentation pr = presentation(now);
  p.save();
  renderContent(p, now, pr);
  p.restore();
}

// Order: alpha group, mask clip and group, background, clip, own content, children, border, then
// mask and groups popped in reverse.
void View::renderContent(gfx::Painter& p, double now, const ViewPresentation& pr) {
  // Background, clip and border on whole device pixels: neighbours meet without a seam at any scale.
  const Rect edges = p.pixelAligned({0, 0, pr.bounds.width(), pr.bounds.height()});
  bool faded = pr.alpha < 1;
  bool masked = maskLayer_ || maskView_;
  if (faded) p.pushGroup();
  // A shape mask bounds the work: the group need not cover the whole screen.
  const std::optional<Rect> maskArea =
      maskLayer_ && !maskView_ ? maskLayer_->drawnExtent() : std::optional<Rect>{};
  if (maskArea) {
    p.save();
    p.clipRect(*maskArea);
  }
  // The content is gathered in a group, the mask drawn in another, and popGroupMasked combines
  // them.
  if (masked) p.pushGroup();

  if (!pr.backgroundColor.isClear()) {
    if (cornerRadius_ > 0)
      p.fillRoundedRect(edges, cornerRadius_, pr.backgroundColor);
    else
      p.fillRect(edges, pr.backgroundColor);
  }
  p.save();
  if (clips_) {
    if (cornerRadius_ > 0)
      p.clipRoundedRect(edges, cornerRadius_);
    else
      p.clipRect(edges);
  }
  // The bounds origin shifts the content: bounds y 30 draws content 30 points higher, as a scroll
  // offset.
  p.translate(-pr.bounds.x(), -pr.bounds.y());
  drawOwnContent(p, pr.bounds);
  renderChildren(p, now);
  p.restore();

  if (borderWidth_ > 0 && !borderColor_.isClear()) {
    // Stroked on a line inset by half the width, so the border stays inside the edges, with the
    // radius reduced to match.
    double half = borderWidth_ / 2;
    p.strokeRoundedRect(edges.insetBy(half, half), std::max(0.0, cornerRadius_ - half), borderColor_, borderWidth_);
  }

  if (masked) {
    p.pushGroup();
    if (maskLayer_) maskLayer_->render(p, now);
    if (maskView_) maskView_->render(p, now);
    p.popGroupMasked();
  }
  if (maskArea) p.restore();
  if (faded) p.popGroup(pr.alpha);
}

void View::renderChildren(gfx::Painter& p, double now) {
  // With no sublayers and every zPosition 0, subviews draw in array order; otherwise views and
  // layers are merged and sorted by z, then key.
  bool plain = sublayers_.empty();
  if (plain)
    for (auto& s : subviews_)
      if (s->zPosition_ != 0) {
        plain = false;
        break;
      }
  if (plain) {
    // Children may change the tree while drawing only through bugs; iterate by index anyway.
    for (std::size_t i = 0; i < subviews_.size(); ++i) subviews_[i]->render(p, now);
    return;
  }
  struct Item {
    double z, key;
    View* view;
    Layer* layer;
  };
  std::vector<Item> items;
  items.reserve(subviews_.size() + sublayers_.size());
  for (auto& s : subviews_) items.push_back({s->zPosition_, s->orderKey_, s.get(), nullptr});
  for (auto& l : sublayers_) items.push_back({l->zPosition(), l->orderKey_, nullptr, l.get()});
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.z != b.z ? a.z < b.z : a.key < b.key; });
  for (auto& it : items) {
    if (it.view)
      it.view->render(p, now);
    else
      it.layer->render(p, now);
  }
}

ImagePtr View::snapshotImage(double scale) {
  // Lays out first, then renders at infinite time so only model values show.
  layoutIfNeeded();
  return Image::render(bounds_.size, scale, [this](gfx::Painter& p) {
    renderLocal(p, std::numeric_limits<double>::infinity());
  });
}

// ---- hit-testing and conversion ----

Point View::fromSuperview(Point p) const {
  // Inverse of toSuperview: center (100, 100), bounds 50×50 at origin 0, no transform, maps (100,
  // 100) to (25, 25).
  Point q{p.x - center_.x, p.y - center_.y};
  if (!transform_.isIdentity()) q = transform_.inverted().apply(q);
  return {q.x + bounds_.x() + bounds_.width() / 2, q.y + bounds_.y() + bounds_.height() / 2};
}

Point View::toSuperview(Point p) const {
  Point q{p.x - bounds_.x() - bounds_.width() / 2, p.y - bounds_.y() - bounds_.height() / 2};
  if (!transform_.isIdentity()) q = transform_.apply(q);
  return {q.x + center_.x, q.y + center_.y};
}

// The matrix form of toSuperview: move the bounds' middle to 0, apply the transform, then move to
// the center.
AffineTransform View::transformToSuperview() const {
  AffineTransform t = AffineTransform::translation(-bounds_.x() - bounds_.width() / 2,
                                                   -bounds_.y() - bounds_.height() / 2);
  t = t.concat(transform_);
  return t.concat(AffineTransform::translation(center_.x, center_.y));
}

View* View::hitTest(Point p) {
  // Hidden, non-interactive or nearly transparent views, and points outside, hit nothing.
  if (hidden_ || !userInteraction_ || alpha_ < 0.01f) return nullptr;
  if (!pointInside(p)) return nullptr;
  // Children are tried from last to first in subviews_ order, each in its own coordinates.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    View* s = it->get();
    if (View* hit = s->hitTest(s->fromSuperview(p))) return hit;
  }
  return this;
}

bool View::pointInside(Point p) const { return bounds_.contains(p); }

// Maps up through each superview and optionally reports the root reached.
Point View::toRoot(Point p, const View** root) const {
  const View* v = this;
  while (v->superview_) {
    p = v->toSuperview(p);
    v = v->superview_;
  }
  if (root) *root = v;
  return p;
}

Point View::fromRoot(Point p) const {
  if (!superview_) return p;
  return fromSuperview(superview_->fromRoot(p));
}

// A null target gives root coordinates; between different roots the point goes through the screen
// with each root's own mapping.
Point View::convertPointTo(Point p, const View* to) const {
  const View* rootA = nullptr;
  Point r = toRoot(p, &rootA);
  if (!to) return r;
  const View* rootB = to;
  while (rootB->superview_) rootB = rootB->superview_;
  if (rootA != rootB) r = rootB->fromSuperview(rootA->toSuperview(r));  // via the screen
  return to->fromRoot(r);
}

Point View::convertPointFrom(Point p, const View* from) const {
  if (from) return from->convertPointTo(p, this);
  return fromRoot(p);
}

Rect View::convertRectTo(const Rect& r, const View* to) const {
  // The box around the four converted corners, so a turned rectangle comes back larger.
  Point c[4] = {convertPointTo({r.minX(), r.minY()}, to), convertPointTo({r.maxX(), r.minY()}, to),
                convertPointTo({r.minX(), r.maxY()}, to), convertPointTo({r.maxX(), r.maxY()}, to)};
  double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& q : c) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
  Point c[4] = {convertPointFrom({r.minX(), r.minY()}, from), convertPointFrom({r.maxX(), r.minY()}, from),
                convertPointFrom({r.minX(), r.maxY()}, from), convertPointFrom({r.maxX(), r.maxY()}, from)};
  double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& q : c) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

Point View::convertFromScreen(Point p) const {
  // The root's own mapping takes a screen point into it, then down to this view.
  const View* root = this;
  while (root->superview_) root = root->superview_;
  return fromRoot(root->fromSuperview(p));
}

Point View::convertToScreen(Point p) const {
  const View* root = nullptr;
  Point r = toRoot(p, &root);
  return root->toSuperview(r);
}

// ---- gestures and responders ----

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> g) {
  // A recognizer already on another view is taken from it first.
  if (!g || g->view_ == this) return;
  if (g->view_) g->view_->removeGestureRecognizer(g.get());
  g->view_ = this;
  gestures_.push_back(std::move(g));
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
  auto it = std::find_if(gestures_.begin(), gestures_.end(), [g](auto& x) { return x.get() == g; });
  if (it == gestures_.end()) return;
  (*it)->view_ = nullptr;
  (*it)->reset();
  gestures_.erase(it);
}

Responder* View::nextResponder() const {
  // The view's controller, when set, comes before the superview.
  if (controller_) return controller_;
  return superview_;
}

// True when the first responder is not in this subtree; force skips canResignFirstResponder.
bool View::endEditing(bool force) {
  Responder* fr = Application::shared().firstResponder();
  auto* fv = dynamic_cast<View*>(fr);
  if (!fv || !fv->isDescendantOf(this)) return true;
  if (!force && !fv->canResignFirstResponder()) return false;
  return fv->resignFirstResponder();
}

// The name comes from the runtime type, so subclasses report their own.
std::string View::className() const { return shortTypeName(typeid(*this)); }

}  // namespace ui
