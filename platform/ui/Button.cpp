/*
 * Implements a control whose title, title colour, attributed title, image and background image are
 * kept per state in maps keyed by the ControlState bits. Every setter and every state change
 * funnels into refresh(), which resolves the current state's values, pushes them into the owned
 * label and image view, and marks layout and display dirty. layoutSubviews then places those two
 * subviews using contentRectForBounds and the virtual image and title rect methods, so a subclass
 * can change placement by overriding them. drawRect paints only the background image; the title
 * and image are drawn by the subviews themselves.
 */
#include "ui/Button.h"

#include <algorithm>

#include "render/Painter.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace ui {

namespace {
// The raw bit value is the map key, so a mix such as Highlighted|Selected is a key of its own,
// separate from either flag alone.
unsigned key(ControlState s) { return unsigned(s); }
}  // namespace

Button::Button() : Button(Rect{}) {}

Button::Button(const Rect& frame) : Control(frame) {
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::system(15));
  titleLabel_->setTextColor(Color::white());
  titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
  // Stays hidden until refresh finds a non-empty title for the current state.
  titleLabel_->setHidden(true);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setHidden(true);
  addSubview(imageView_);
  // Added after the image view, so the label comes later in the subview order.
  addSubview(titleLabel_);
}

Button::~Button() = default;

template <class T>
const T* Button::lookup(const PerState<T>& m, ControlState s) const {
  // Lookup order is the exact state, then the plain Selected entry for any mix that includes
  // Selected, then Normal. Example: Selected|Highlighted with only Normal and Selected set gives
  // Selected's value; Highlighted with only Normal set gives Normal's; nothing set gives null.
  if (auto it = m.find(key(s)); it != m.end()) return &it->second;
  if (has(s, ControlState::Selected) && s != ControlState::Selected)
    if (auto it = m.find(key(ControlState::Selected)); it != m.end()) return &it->second;
  if (auto it = m.find(key(ControlState::Normal)); it != m.end()) return &it->second;
  return nullptr;
}

void Button::setTitle(std::string_view title, ControlState state) {
  // Unlike the image setters, this never erases: an empty string is stored as that state's value
  // and stops the fallback to Normal.
  titles_[key(state)] = std::string(title);
  refresh();
}

std::optional<std::string> Button::title(ControlState state) const {
  if (const auto* t = lookup(titles_, state)) return *t;
  return std::nullopt;
}

void Button::setTitleColor(const Color& color, ControlState state) {
  titleColors_[key(state)] = color;
  refresh();
}

std::optional<Color> Button::titleColor(ControlState state) const {
  if (const auto* c = lookup(titleColors_, state)) return *c;
  return std::nullopt;
}

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
  // Passing nullopt removes the state's attributed title, so the plain title lookup applies again
  // for that state.
  if (title)
    attributedTitles_[key(state)] = std::move(*title);
  else
    attributedTitles_.erase(key(state));
  refresh();
}

void Button::setImage(ImagePtr image, ControlState state) {
  // A null image erases the entry, so the state falls back through lookup instead of showing
  // nothing.
  if (image)
    images_[key(state)] = std::move(image);
  else
    images_.erase(key(state));
  refresh();
}

ImagePtr Button::image(ControlState state) const {
  const auto* i = lookup(images_, state);
  return i ? *i : nullptr;
}

void Button::setBackgroundImage(ImagePtr image, ControlState state) {
  if (image)
    backgrounds_[key(state)] = std::move(image);
  else
    backgrounds_.erase(key(state));
  refresh();
}

ImagePtr Button::backgroundImage(ControlState state) const {
  const auto* i = lookup(backgrounds_, state);
  return i ? *i : nullptr;
}

std::string Button::currentTitle() const {
  // An attributed title found by the same fallback wins over any plain title, and only its
  // characters are returned.
  if (const auto* a = lookup(attributedTitles_, state())) return a->string();
  return title(state()).value_or(std::string());
}

// White when neither the state nor its fallbacks has a colour.
Color Button::currentTitleColor() const { return titleColor(state()).value_or(Color::white()); }
ImagePtr Button::currentImage() const { return image(state()); }
ImagePtr Button::currentBackgroundImage() const { return backgroundImage(state()); }

void Button::setContentEdgeInsets(const EdgeInsets& e) {
  contentInsets_ = e;
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& e) {
  titleInsets_ = e;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& e) {
  imageInsets_ = e;
  setNeedsLayout();
}

void Button::setAdjustsImageWhenHighlighted(bool a) {
  adjustsHighlighted_ = a;
  refresh();
}

void Button::setAdjustsImageWhenDisabled(bool a) {
  adjustsDisabled_ = a;
  refresh();
}

// Highlight, selection and enabled changes all reach the subviews through this call.
void Button::stateDidChange() { refresh(); }

void Button::refresh() {
  ControlState s = state();
  if (const auto* a = lookup(attributedTitles_, s)) {
    titleLabel_->setAttributedText(*a);
  } else {
    titleLabel_->setText(title(s).value_or(std::string()));
  }
  titleLabel_->setTextColor(currentTitleColor());
  // Hidden whenever the resolved text is empty, including an attributed title with an empty
  // string.
  titleLabel_->setHidden(titleLabel_->text().empty());
  ImagePtr img = currentImage();
  imageView_->setImage(img);
  imageView_->setHidden(!img);
  // Without an image of its own for the state, a highlighted button darkens its image and a
  // disabled one lightens it.
  Color overlay;
  // Only the exact state key is checked, so an image reached through the fallback is tinted.
  // Example: Highlighted with only a Normal image gets 30% black.
  if (img && has(s, ControlState::Highlighted) && adjustsHighlighted_ && !images_.count(key(s)))
    overlay = Color::black().withAlpha(0.3f);
  else if (img && has(s, ControlState::Disabled) && adjustsDisabled_ && !images_.count(key(s)))
    overlay = Color::white().withAlpha(0.5f);
  // When neither case applies, the default Color is passed, which replaces any earlier overlay.
  imageView_->setOverlayColor(overlay);
  setNeedsLayout();
  setNeedsDisplay();
}

Size Button::titleSize() const {
  if (titleLabel_->text().empty()) return {0, 0};
  // Returns the label's natural size for its text; an empty title takes up no room in the layout.
  return titleLabel_->sizeThatFits({0, 0});
}

Size Button::imageSize() const {
  ImagePtr img = currentImage();
  return img ? img->size() : Size{0, 0};
}

Rect Button::backgroundRectForBounds(const Rect& b) const { return b; }

Rect Button::contentRectForBounds(const Rect& b) const { return b.inset(contentInsets_); }

// Example with content 0,0,200,44, no insets, a 20×20 image and a 60×18 title: iw=20, ih=20,
// tw=60, x=100−40=60, y=22−10=12. titleRect gives x=80, so the pair spans 60 to 140.
Rect Button::imageRectForContentRect(const Rect& c) const {
  Size is = imageSize();
  if (is.width <= 0 || is.height <= 0) return {};
  Rect avail = c.inset(imageInsets_);
  Rect titleAvail = c.inset(titleInsets_);
  // The image is clamped to its inset rect, and a negative width or height counts as zero.
  double iw = std::min(is.width, std::max(0.0, avail.width())), ih = std::min(is.height, std::max(0.0, avail.height()));
  // The title width is estimated the same way titleRectForContentRect does it, so both rects
  // centre the same pair.
  double tw = std::min(titleSize().width, std::max(0.0, titleAvail.width() - iw));
  double x = avail.midX() - (iw + tw) / 2, y = avail.midY() - ih / 2;
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Left:
    // Fill only pins the image to the left and never widens it; vertical Fill, below, does stretch
    // its height.
    case ContentHorizontalAlignment::Fill: x = avail.minX(); break;
    case ContentHorizontalAlignment::Right: x = avail.maxX() - tw - iw; break;
    case ContentHorizontalAlignment::Center: break;
  }
  switch (contentVerticalAlignment()) {
    case ContentVerticalAlignment::Top: y = avail.minY(); break;
    case ContentVerticalAlignment::Bottom: y = avail.maxY() - ih; break;
    case ContentVerticalAlignment::Fill:
      y = avail.minY();
      ih = std::max(0.0, avail.height());
      break;
    case ContentVerticalAlignment::Center: break;
  }
  return {x, y, iw, ih};
}

Rect Button::titleRectForContentRect(const Rect& c) const {
  Size ts = titleSize();
  if (ts.width <= 0 || ts.height <= 0) return {};
  Rect avail = c.inset(titleInsets_);
  Rect imageAvail = c.inset(imageInsets_);
  Size is = imageSize();
  double iw = std::min(is.width, std::max(0.0, imageAvail.width()));
  double tw = std::min(ts.width, std::max(0.0, avail.width() - iw));
  double th = std::min(ts.height, std::max(0.0, avail.height()));
  // The title starts iw past the pair's left edge, right after the image.
  double x = avail.midX() - (iw + tw) / 2 + iw, y = avail.midY() - th / 2;
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Left: x = avail.minX() + iw; break;
    case ContentHorizontalAlignment::Fill:
      x = avail.minX() + iw;
      // Horizontal Fill stretches the title over the rest of its rect after the image.
      tw = std::max(0.0, avail.width() - iw);
      break;
    case ContentHorizontalAlignment::Right: x = avail.maxX() - tw; break;
    case ContentHorizontalAlignment::Center: break;
  }
  switch (contentVerticalAlignment()) {
    case ContentVerticalAlignment::Top: y = avail.minY(); break;
    case ContentVerticalAlignment::Bottom: y = avail.maxY() - th; break;
    case ContentVerticalAlignment::Fill:
      y = avail.minY();
      th = std::max(0.0, avail.height());
      break;
    case ContentVerticalAlignment::Center: break;
  }
  return {x, y, tw, th};
}

void Button::layoutSubviews() {
  Rect content = contentRectForBounds(bounds());
  // A frame is set only while there is content; a subview whose content is gone keeps its old
  // frame but is hidden by refresh.
  if (currentImage()) imageView_->setFrame(imageRectForContentRect(content));
  if (!titleLabel_->text().empty()) titleLabel_->setFrame(titleRectForContentRect(content));
}

// The proposed size is ignored. Example: a 20×20 image, a 60×18 title and content insets of 5 on
// every side give 90×30, which the background image's size can only enlarge. Title and image
// insets are not counted.
Size Button::sizeThatFits(Size) const {
  Size is = imageSize(), ts = titleSize();
  Size s{is.width + ts.width + contentInsets_.horizontal(), std::max(is.height, ts.height) + contentInsets_.vertical()};
  if (ImagePtr bg = currentBackgroundImage()) {
    s.width = std::max(s.width, bg->size().width);
    s.height = std::max(s.height, bg->size().height);
  }
  return s;
}

void Button::drawRect(gfx::Painter& p, const Rect&) {
  if (ImagePtr bg = currentBackgroundImage()) bg->draw(p, backgroundRectForBounds(bounds()));
}

}  // namespace ui
