#pragma once
// View: a node of the retained view tree.
//
// Creation: std::make_shared<ui::View>(frame) (every kind of the ui layer, see Responder.h).
// A view owns its subviews (shared_ptr); its superview is a plain back-pointer the superview
// clears when it lets go, so it never dangles.
//
// Geometry as on the phone: the model keeps bounds (origin = the scroll offset for scrolling
// views), center (in the superview's bounds coordinates) and transform (about the center).
// frame() is derived; setFrame() sets center and bounds size (meaningful with an identity
// transform). A rotated or scaled view is drawn and hit-tested through its transform.
//
// Drawing: background (rounded by cornerRadius), drawRect() clipped to the bounds, then
// sublayers and subviews merged by zPosition and order of adding, then the border; alpha and
// a mask apply to the whole; clipsToBounds clips the children to the (rounded) bounds. The
// background, that clip and the border lie on whole device pixels, so at a fractional scale
// neighbours meet without a seam. Every
// change that can alter the picture bumps ui::displayGeneration(); the compositor redraws only
// when it moved (or an animation runs), so a frame where nothing changed costs nothing. A change
// also marks the view it belongs to (the host view, for a layer), and the compositor draws again
// only where the marked views were and are now, and what left the screen was (damage); a change
// that names no view (markDisplayChanged, markCompositionChanged) has the whole screen drawn.
// What drawRect() draws is kept in pixels (retained content) and put back as it is until the
// view or an ancestor is marked with setNeedsDisplay() (or its bounds, or the pixels' scale,
// change), so moving, scrolling, fading or turning a view never draws its content again.
//
// Layout: setNeedsLayout() marks the view; layoutIfNeeded() lays out the marked views of its
// subtree, top-down, calling layoutSubviews(). The compositor, the hit-tester and the hosts
// lay out pending views first. A size change marks the view and its superview, and applies
// the subviews' autoresizing masks.
//
// Animations (ui::animate, Animation.h) record start and end of center, bounds, alpha,
// transform and background colour; the model takes the end value at once and presentation*()
// tell what shows at a clock time.
//
// Frame accessors x(), setX(), width(), setCenterX(), … are members here (they are generic
// and every screen uses them).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Responder.h"

namespace gfx {
class Painter;
}

namespace ui {

class Layer;
struct AnimationTiming;
class Image;
using ImagePtr = std::shared_ptr<const Image>;
class GestureRecognizer;
class ViewController;
class Window;
struct ViewAnimations;

enum AutoresizingMask : unsigned {
  AutoresizingNone = 0,
  FlexibleLeftMargin = 1 << 0,
  FlexibleWidth = 1 << 1,
  FlexibleRightMargin = 1 << 2,
  FlexibleTopMargin = 1 << 3,
  FlexibleHeight = 1 << 4,
  FlexibleBottomMargin = 1 << 5,
};

enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

// Where an image of `content` size goes inside `bounds` for a content mode.
Rect contentModeRect(ContentMode mode, Size content, const Rect& bounds);

// Counter bumped by every change that can alter what is drawn.
unsigned long long displayGeneration();
// A change that can alter what any view draws of its own: every retained content is drawn again,
// over the whole screen.
void markDisplayChanged();
// A change to where views are or how they are put together (place, alpha, order, layers), which
// leaves what each view draws of its own as it was; the whole screen is composed again.
void markCompositionChanged();
// Whether some view anywhere waits for layout.
bool layoutPending();

// What a view shows at a moment (model values plus running animations).
struct ViewPresentation {
  Point center;
  Rect bounds;
  float alpha = 1;
  AffineTransform transform;
  Color backgroundColor;
};

class View : public Responder {
 public:
  View();
  explicit View(const Rect& frame);
  ~View() override;

  std::shared_ptr<View> shared() { return std::static_pointer_cast<View>(shared_from_this()); }

  // Geometry.
  Rect frame() const;
  void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  // Virtual so scrolling views can follow their offset (bounds origin).
  virtual void setBounds(const Rect& bounds);
  Point center() const { return center_; }
  void setCenter(Point c);
  AffineTransform transform() const { return transform_; }
  void setTransform(const AffineTransform& t);

  double x() const { return frame().x(); }
  double y() const { return frame().y(); }
  double width() const { return frame().width(); }
  double height() const { return frame().height(); }
  Point origin() const { return frame().origin; }
  Size size() const { return frame().size; }
  double centerX() const { return center_.x; }
  double centerY() const { return center_.y; }
  void setX(double v);
  void setY(double v);
  void setWidth(double v);
  void setHeight(double v);
  void setOrigin(Point p);
  void setSize(Size s);
  void setCenterX(double v);
  void setCenterY(double v);

  // Appearance.
  Color backgroundColor() const { return background_; }
  virtual void setBackgroundColor(const Color& c);
  float alpha() const { return alpha_; }
  void setAlpha(float a);
  bool isHidden() const { return hidden_; }
  virtual void setHidden(bool h);
  bool isUserInteractionEnabled() const { return userInteraction_; }
  void setUserInteractionEnabled(bool e) { userInteraction_ = e; }
  bool clipsToBounds() const { return clips_; }
  void setClipsToBounds(bool c);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(const Color& c);
  double zPosition() const { return zPosition_; }
  void setZPosition(double z);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode m);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool o) { opaque_ = o; }
  Color tintColor() const;  // own, else the superview's, else the accent default
  void setTintColor(const Color& c);

  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  // The outlet name the hosts address (`tap #loginBtn`, `dump`).
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string id) { identifier_ = std::move(id); }

  unsigned autoresizingMask() const { return autoresizing_; }
  void setAutoresizingMask(unsigned m) { autoresizing_ = m; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }

  // Hierarchy.
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  Window* window() const;
  // Adding a view that has a superview moves it (to the front when it is already ours).
  void addSubview(std::shared_ptr<View> view);
  void insertSubview(std::shared_ptr<View> view, std::size_t index);
  void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
  void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  bool isDescendantOf(const View* view) const;  // true for the view itself
  // Depth first, this view first.
  View* viewWithTag(int tag);
  View* viewWithIdentifier(std::string_view id);

  virtual void willMoveToSuperview(View* /*newSuperview*/) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* /*newWindow*/) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* /*subview*/) {}
  virtual void willRemoveSubview(View* /*subview*/) {}

  // Layout.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  virtual void layoutSubviews();
  // Default: the current bounds size.
  virtual Size sizeThatFits(Size size) const;
  // Resizes to sizeThatFits(bounds size), keeping the frame's origin.
  void sizeToFit();

  // Drawing.
  // The view's own content and its subviews' are drawn again.
  void setNeedsDisplay();
  // Own content in bounds coordinates, clipped to the bounds.
  virtual void drawRect(gfx::Painter& painter, const Rect& rect);
  // Off for a view whose drawRect() reads what it is not told about (the clock, its place on
  // the screen): it is then drawn every frame.
  bool retainsContent() const { return retainsContent_; }
  void setRetainsContent(bool retains);
  // Retained contents of all views stay within this many bytes, the least recently drawn going.
  static void setRetainedContentLimit(std::size_t bytes);
  static std::size_t retainedContentBytes();
  // Drops what is past the limit (the compositor does after each frame, so the views of one
  // frame do not push each other out).
  static void trimRetainedContent();

  // Layers.
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  void addSublayer(std::shared_ptr<Layer> layer);
  void insertSublayer(std::shared_ptr<Layer> layer, std::size_t index);
  const std::shared_ptr<Layer>& maskLayer() const { return maskLayer_; }
  void setMaskLayer(std::shared_ptr<Layer> mask);
  const std::shared_ptr<View>& maskView() const { return maskView_; }
  void setMaskView(std::shared_ptr<View> mask);

  // Hit-testing, in this view's bounds coordinates. Hidden views, views with alpha below 0.01
  // and views without user interaction are never hit; nor is anything outside the bounds.
  virtual View* hitTest(Point point);
  virtual bool pointInside(Point point) const;

  // Conversion between views of the same window; null means window coordinates.
  Point convertPointTo(Point p, const View* to) const;
  Point convertPointFrom(Point p, const View* from) const;
  Rect convertRectTo(const Rect& r, const View* to) const;
  Rect convertRectFrom(const Rect& r, const View* from) const;
  // This view's bounds coordinates → its superview's bounds coordinates, and back.
  AffineTransform transformToSuperview() const;

  // Gestures.
  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> g);
  void removeGestureRecognizer(const GestureRecognizer* g);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

  // Responder chain.
  Responder* nextResponder() const override;
  // The controller whose view this is (set by the controller).
  ViewController* viewController() const { return controller_; }
  // Resigns the first responder when it is this view or inside it.
  bool endEditing(bool force);

  // Snapshot of the view and its subtree (model values) at `scale` (0: the screen's).
  ImagePtr snapshotImage(double scale = 0);

  // Presentation (what shows at clock time `now`).
  ViewPresentation presentation(double now) const;
  Rect presentationFrame(double now) const;
  bool hasAnimations() const { return anims_ != nullptr; }
  void removeAllAnimations();

  // Draws the view and its subtree at its place in the superview's coordinates.
  void render(gfx::Painter& p, double now);
  // Draws in the view's own coordinates (top-left of its bounds at the origin).
  void renderLocal(gfx::Painter& p, double now);
  // Screen point → this view's bounds coordinates.
  Point convertFromScreen(Point p) const;
  Point convertToScreen(Point p) const;

  // For reports and hosts: the class name without namespace, and the text the view shows.
  virtual std::string className() const;
  virtual std::string visibleText() const { return {}; }

 protected:
  static void displayChanged() { markDisplayChanged(); }
  // For a view whose drawRect() follows the clock: what it draws moves until timing.end(), and
  // the host keeps drawing it until then.
  void noteContentAnimation(const AnimationTiming& timing);
  // Whether what the view draws is taken from what lies beneath it: any change beneath has all
  // of it drawn again.
  virtual bool showsWhatLiesBeneath() const { return false; }

 private:
  friend class ViewController;
  friend class Window;
  friend class Layer;
  friend class Compositor;
  // Marks the view as changed for the next frame (its place before and after is drawn again).
  void markDamaged();
  // A change to what no screen shows (a layer in no view).
  static void noteChangeOffScreen();
  void setBoundsInternal(const Rect& b);
  void resizeSubviews(Size oldSize);
  void attach(std::shared_ptr<View> view, std::size_t index);
  void notifyWindowChange(Window* from, Window* to);
  double keyBefore(double key) const;
  double appendKey();
  void renewOrderKeys();
  void markAncestorsForLayout();
  void renderContent(gfx::Painter& p, double now, const ViewPresentation& pr);
  void drawOwnContent(gfx::Painter& p, const Rect& bounds);
  bool drawRetained(gfx::Painter& p, const Rect& bounds);
  void contentChanged();
  void dropContent();
  void renderChildren(gfx::Painter& p, double now);
  Point fromSuperview(Point p) const;
  Point toSuperview(Point p) const;
  Point toRoot(Point p, const View** root) const;
  Point fromRoot(Point p) const;

  Rect bounds_;
  Point center_;
  AffineTransform transform_;
  Color background_;
  float alpha_ = 1;
  bool hidden_ = false;
  bool userInteraction_ = true;
  bool clips_ = false;
  bool opaque_ = false;
  bool needsLayout_ = true;
  bool subtreeNeedsLayout_ = true;
  bool isWindow_ = false;
  bool autoresizesSubviews_ = true;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  double zPosition_ = 0;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  Color tint_;
  bool hasTint_ = false;
  int tag_ = 0;
  std::string identifier_;
  unsigned autoresizing_ = AutoresizingNone;

  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::shared_ptr<Layer> maskLayer_;
  std::shared_ptr<View> maskView_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
  ViewController* controller_ = nullptr;
  double orderKey_ = 0;
  double nextKey_ = 1;
  mutable std::unique_ptr<ViewAnimations> anims_;
  struct ContentStore;
  std::unique_ptr<ContentStore> store_;
  unsigned long long contentStamp_ = 0;  // when setNeedsDisplay last marked it
  bool retainsContent_ = true;
  // Whether drawRect is the default one, which draws nothing (told by its first run).
  enum class OwnContent : unsigned char { Unknown, None, Some } ownContent_ = OwnContent::Unknown;
  bool defaultDrawRectRan_ = false;
  // Damage (Compositor.cpp): the pixels the view and its subtree reached at the last frame
  // measured, by the compositor `measuredBy_`; changed since; animated then; drawing the clock
  // until.
  Rect drawnBox_;
  unsigned long long measuredBy_ = 0;
  bool damaged_ = true;
  bool animatedAtLastFrame_ = false;
  double contentAnimationEnd_ = -1e300;
};

}  // namespace ui
