/*
 * Builds a table row from a content view that the cell keeps at its bounds minus the accessory
 * area and the separator. Labels and the image view are made lazily inside it. The accessory glyph
 * or custom view, the background and selection views, a bottom separator layer and an optional
 * delete button sit beside it. Accessors create subviews on first use and call setNeedsLayout, so
 * layoutSubviews places everything in one pass from current state. Selection and highlight both
 * pass through refreshSelectionLook, and sizeThatFits measures either the built-in labels or the
 * content view's custom subviews.
 */
#include "ui/TableViewCell.h"

#include <algorithm>

#include "render/Painter.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"

namespace ui {

namespace {

// Added above and below the tallest content in sizeThatFits: a 20-point label gives 20 + 22 = 42,
// plus the separator, then raised to the 44 minimum.
constexpr double kVerticalPadding = 11;
constexpr double kSeparatorHeight = 0.5;  // one pixel at scale 2

// The chevron and checkmark the accessory types draw.
class AccessoryGlyph : public View {
 public:
  explicit AccessoryGlyph(TableViewCellAccessoryType type) : type_(type) {
    // The frame fixes the glyph's size, which accessoryAreaWidth and layoutSubviews read: the
    // checkmark reserves 14 + 15 = 29 points and the chevron 8 + 15 = 23. Interaction is off so
    // the glyph takes no touches.
    setFrame(type == TableViewCellAccessoryType::Checkmark ? Rect{0, 0, 14, 11} : Rect{0, 0, 8, 13});
    setUserInteractionEnabled(false);
  }
  // Strokes a three-point polyline inside the frame set above: the checkmark in the tint colour,
  // any other type (the chevron) in a fixed grey. The 1 to 1.5 point inset leaves room for half
  // the 2-point round-capped line.
  void drawRect(gfx::Painter& p, const Rect&) override {
    gfx::Path path;
    gfx::StrokeStyle style;
    style.lineWidth = 2;
    style.cap = gfx::LineCap::Round;
    style.join = gfx::LineJoin::Round;
    if (type_ == TableViewCellAccessoryType::Checkmark) {
      path.moveTo({1, 6});
      path.lineTo({5, 10});
      path.lineTo({13, 1});
      p.strokePath(path, tintColor(), style);
    } else {
      path.moveTo({1.5, 1.5});
      path.lineTo({6.5, 6.5});
      path.lineTo({1.5, 11.5});
      p.strokePath(path, Color::rgb255(199, 199, 204), style);
    }
  }
  std::string className() const override { return "TableViewCellAccessory"; }

 private:
  TableViewCellAccessoryType type_;
};

// Empty pointer returned by reference for the Default style; its namespace-scope lifetime keeps
// that reference valid for every caller.
const std::shared_ptr<Label> kNoLabel;

}  // namespace

TableViewCell::TableViewCell() { init(); }

TableViewCell::TableViewCell(const Rect& frame) : View(frame) { init(); }

// Starts at 320 × 44, so the content view made in init begins with a usable size rather than zero.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, kDefaultHeight}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  init();
}

TableViewCell::~TableViewCell() = default;

// Shared by every constructor: a white background, and a content view sized to the bounds at that
// moment.
void TableViewCell::init() {
  setBackgroundColor(Color::white());
  contentView_ = std::make_shared<View>(bounds());
  // Follows the cell even when a subclass lays out without calling the base.
  contentView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  addSubview(contentView_);
}

// The new label has no frame until layoutSubviews gives it one for the current style, hence
// setNeedsLayout.
const std::shared_ptr<Label>& TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(Font::system(17));
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

const std::shared_ptr<Label>& TableViewCell::detailTextLabel() {
  // The Default style never gets a detail label; the returned pointer is empty, so callers must
  // test it.
  if (style_ == TableViewCellStyle::Default) return kNoLabel;
  if (!detailTextLabel_) {
    detailTextLabel_ = std::make_shared<Label>();
    // Value1 puts the detail on the right in grey at the text's size; Subtitle, the only other
    // style reaching here, uses a smaller 12-point font.
    if (style_ == TableViewCellStyle::Value1) {
      detailTextLabel_->setFont(Font::system(17));
      detailTextLabel_->setTextColor(Color::rgb255(142, 142, 147));
      detailTextLabel_->setTextAlignment(TextAlignment::Right);
    } else {
      detailTextLabel_->setFont(Font::system(12));
    }
    contentView_->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

// Placed by layoutSubviews only once it has an image; until then it gets a zero-size frame.
const std::shared_ptr<ImageView>& TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    contentView_->addSubview(imageView_);
    setNeedsLayout();
  }
  return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType t) {
  // Equal values return early, so a repeated set does not remove and recreate the glyph.
  if (t == accessoryType_) return;
  accessoryType_ = t;
  updateAccessory();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
  // The old custom view leaves the cell before the new one is stored, so two accessories never sit
  // in the hierarchy together.
  if (v == accessoryView_) return;
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(v);
  updateAccessory();
}

// Rebuilds from scratch: any glyph is dropped, then a custom view wins over the type, and a type
// other than None makes a new glyph. Example: Checkmark plus a custom view shows only the view;
// clearing the view brings the checkmark back.
void TableViewCell::updateAccessory() {
  if (accessoryBuiltIn_) {
    accessoryBuiltIn_->removeFromSuperview();
    accessoryBuiltIn_.reset();
  }
  if (accessoryView_) {
    addSubview(accessoryView_);
  } else if (accessoryType_ != TableViewCellAccessoryType::None) {
    accessoryBuiltIn_ = std::make_shared<AccessoryGlyph>(accessoryType_);
    addSubview(accessoryBuiltIn_);
  }
  setNeedsLayout();
}

// Applies at once: None on a selected cell removes the selected background and unhighlights the
// labels.
void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle s) {
  selectionStyle_ = s;
  refreshSelectionLook();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  // Index 0 keeps the background behind the content view and every other subview.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

const std::shared_ptr<View>& TableViewCell::selectedBackgroundView() {
  if (!selectedBackgroundView_) {
    // Sized to the bounds at creation and not yet added; refreshSelectionLook inserts it and
    // layoutSubviews keeps resizing it.
    selectedBackgroundView_ = std::make_shared<View>(bounds());
    selectedBackgroundView_->setBackgroundColor(Color::rgb255(217, 217, 217));
  }
  return selectedBackgroundView_;
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
  // The new view is added by refreshSelectionLook only if the cell is selected or highlighted
  // right now.
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(v);
  refreshSelectionLook();
}

// The animated flag is unused; the look changes at once.
void TableViewCell::setSelected(bool selected, bool) {
  if (selected == selected_) return;
  selected_ = selected;
  refreshSelectionLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  refreshSelectionLook();
}

// On when selected or highlighted and the style is not None. On: the selected background goes at
// index 1, just above a background view that is a subview of the cell, else at index 0, and is
// sized to the bounds. Off: it is removed but kept for the next time.
void TableViewCell::refreshSelectionLook() {
  bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (on) {
    auto& bg = selectedBackgroundView();
    if (bg && bg->superview() != this) {
      std::size_t index = backgroundView_ && backgroundView_->superview() == this ? 1 : 0;
      insertSubview(bg, index);
    }
    if (bg) bg->setFrame(bounds());
  } else if (selectedBackgroundView_) {
    selectedBackgroundView_->removeFromSuperview();
  }
  // Parts that exist take the same state; ones not yet made are skipped.
  if (textLabel_) textLabel_->setHighlighted(on);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(on);
  if (imageView_) imageView_->setHighlighted(on);
}

// From now on the cell's own inset beats whatever inset the table passes to setSeparatorVisible.
void TableViewCell::setSeparatorInset(const EdgeInsets& e) {
  separatorInset_ = e;
  ownSeparatorInset_ = true;
  setNeedsLayout();
}

// The layer is made the first time the separator shows and later only hidden. Layout is requested
// when visibility flips, because separatorHeight then changes the content height by 0.5, and on
// every visible call, since colour or inset may differ.
void TableViewCell::setSeparatorVisible(bool visible, const Color& color, const EdgeInsets& tableInset) {
  bool heightChanged = visible != separatorVisible_;
  separatorVisible_ = visible;
  tableSeparatorInset_ = tableInset;
  if (visible && !separator_) {
    separator_ = std::make_shared<Layer>();
    addSublayer(separator_);
  }
  if (separator_) {
    separator_->setHidden(!visible);
    separator_->setBackgroundColor(color);
  }
  if (heightChanged || visible) setNeedsLayout();
}

// The height that the content view and accessory centring give up at the bottom.
double TableViewCell::separatorHeight() const { return separatorVisible_ ? kSeparatorHeight : 0; }

// The delete button goes without animation, so a reused cell shows its content in place at once.
void TableViewCell::prepareForReuse() {
  setHighlighted(false);
  setSelected(false);
  showDeleteConfirmation(false, false);
}

void TableViewCell::showDeleteConfirmation(bool show, bool animated) {
  // Equal states return early, which also keeps the hide branch from touching a null button.
  if (show == isShowingDeleteConfirmation()) return;
  if (show) {
    // Created just past the right edge; layoutSubviews then puts it at width − 74 and shifts the
    // content and accessory left by 74, inside the animation block when animated.
    deleteButton_ = std::make_shared<Button>(Rect{bounds().width(), 0, kDeleteButtonWidth, bounds().height()});
    deleteButton_->setTitle("删除");
    deleteButton_->setTitleColor(Color::white());
    deleteButton_->titleLabel()->setFont(Font::system(16));
    deleteButton_->setBackgroundColor(Color::rgb255(255, 59, 48));
    addSubview(deleteButton_);
  } else {
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
  }
  setNeedsLayout();
  if (animated)
    animate(0.25, [this] { layoutIfNeeded(); });
  else
    layoutIfNeeded();
}

// The custom view or glyph width plus one margin, 0 without one: a chevron takes 8 + 15 = 23.
double TableViewCell::accessoryAreaWidth() const {
  const View* v = accessoryView_ ? accessoryView_.get() : accessoryBuiltIn_.get();
  return v ? v->width() + kMargin : 0;
}

// Example: 320 × 44 bounds, chevron, visible separator, no delete button: the content view is 297
// × 43.5.
void TableViewCell::layoutSubviews() {
  Rect b = bounds();
  double sep = separatorHeight();
  double shift = deleteButton_ ? kDeleteButtonWidth : 0;
  double area = accessoryAreaWidth();
  contentView_->setFrame({-shift, 0, std::max(0.0, b.width() - area), std::max(0.0, b.height() - sep)});
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_ && selectedBackgroundView_->superview() == this) selectedBackgroundView_->setFrame(b);
  if (View* acc = accessoryView_ ? accessoryView_.get() : accessoryBuiltIn_.get()) {
    Size s = acc->size();
    // Right-aligned one margin in, moved left with the content while deleting, and centred above
    // the separator: a chevron in 320 × 44 lands at x 297, y 15.25.
    acc->setFrame({b.width() - kMargin - s.width - shift, (b.height() - sep - s.height) / 2, s.width, s.height});
  }
  if (deleteButton_) deleteButton_->setFrame({b.width() - kDeleteButtonWidth, 0, kDeleteButtonWidth, b.height()});
  if (separator_) {
    EdgeInsets in = ownSeparatorInset_ ? separatorInset_ : tableSeparatorInset_;
    // Drawn on the very bottom edge, the full width minus the chosen insets, never below zero
    // width.
    separator_->setFrame({in.left, b.height() - kSeparatorHeight, std::max(0.0, b.width() - in.left - in.right),
                          kSeparatorHeight});
  }

  // The built-in styles.
  double cw = contentView_->width(), ch = contentView_->height();
  // Measured in the content view, whose width already excludes the accessory area.
  double left = kMargin, right = cw - kMargin;
  if (imageView_ && imageView_->image()) {
    Size is = imageView_->image()->size();
    // Only height limits the image: a taller one is scaled to the content height keeping its
    // ratio, so 60 × 80 in 43.5 becomes 32.6 × 43.5.
    if (is.height > ch && is.height > 0) is = {is.width * ch / is.height, ch};
    imageView_->setFrame({kMargin, (ch - is.height) / 2, is.width, is.height});
    left = kMargin + is.width + kMargin;
  } else if (imageView_) {
    // An image view with no image collapses to a point so it takes no room.
    imageView_->setFrame({kMargin, ch / 2, 0, 0});
  }
  double w = std::max(0.0, right - left);
  bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().empty();
  switch (style_) {
    case TableViewCellStyle::Default:
      if (textLabel_) textLabel_->setFrame({left, 0, w, ch});
      break;
    case TableViewCellStyle::Value1: {
      double dw = 0;
      if (detailTextLabel_) {
        // The detail takes its fitted width, at most w, pinned right; the text gets the rest minus
        // an 8-point gap. Example: w 260, detail 60: text width 192.
        dw = hasDetail ? std::min(w, detailTextLabel_->sizeThatFits({w, ch}).width) : 0;
        detailTextLabel_->setFrame({right - dw, 0, dw, ch});
      }
      if (textLabel_) textLabel_->setFrame({left, 0, std::max(0.0, w - (dw > 0 ? dw + 8 : 0)), ch});
      break;
    }
    case TableViewCellStyle::Subtitle: {
      // Both labels take their natural heights at width w and are centred as a pair: ch 43.5 with
      // 20 and 15 gives y 4.25.
      double th = textLabel_ ? textLabel_->sizeThatFits({w, 1e9}).height : 0;
      double dh = hasDetail ? detailTextLabel_->sizeThatFits({w, 1e9}).height : 0;
      double y = (ch - th - dh) / 2;
      if (textLabel_) textLabel_->setFrame({left, y, w, th});
      if (detailTextLabel_) detailTextLabel_->setFrame({left, y + th, w, dh});
      break;
    }
  }
}

Size TableViewCell::sizeThatFits(Size size) const {
  // A width of 0 or less means the current width.
  double w = size.width > 0 ? size.width : bounds().width();
  double sep = separatorHeight();
  bool builtIn = (textLabel_ && !textLabel_->text().empty()) || (detailTextLabel_ && !detailTextLabel_->text().empty());
  if (builtIn) {
    // Mirrors layoutSubviews: at 320 with a chevron, 320 − 23 − 30 = 267, less image width and a
    // margin when there is an image.
    double lw = std::max(0.0, w - accessoryAreaWidth() - 2 * kMargin);
    if (imageView_ && imageView_->image()) lw = std::max(0.0, lw - imageView_->image()->size().width - kMargin);
    double th = textLabel_ ? textLabel_->sizeThatFits({lw, 1e9}).height : 0;
    double dh = detailTextLabel_ && !detailTextLabel_->text().empty()
                    ? detailTextLabel_->sizeThatFits({lw, 1e9}).height
                    : 0;
    double text = style_ == TableViewCellStyle::Subtitle ? th + dh : std::max(th, dh);
    // The image's own height counts here, so an 80-point image makes the row 80 + 22 + 0.5 =
    // 102.5.
    double img = imageView_ && imageView_->image() ? imageView_->image()->size().height : 0;
    return {w, std::max(kDefaultHeight, std::max(text, img) + 2 * kVerticalPadding + sep)};
  }
  double bottom = 0;
  // Reads frames already set, so custom content must be laid out at the target width first, as
  // TableViewHeightCache::measure does.
  for (auto& s : contentView_->subviews())
    if (!s->isHidden()) bottom = std::max(bottom, s->frame().maxY());
  return {w, bottom > 0 ? bottom + sep : kDefaultHeight};
}

// ---- header / footer ----

TableViewHeaderFooterView::TableViewHeaderFooterView() { init(); }

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)) {
  init();
}

TableViewHeaderFooterView::TableViewHeaderFooterView(const Rect& frame) : View(frame) { init(); }

TableViewHeaderFooterView::~TableViewHeaderFooterView() = default;

// Unlike the cell's, this content view has no autoresizing mask; layoutSubviews sets it to the
// bounds.
void TableViewHeaderFooterView::init() {
  contentView_ = std::make_shared<View>(bounds());
  addSubview(contentView_);
}

const std::shared_ptr<Label>& TableViewHeaderFooterView::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(Font::system(14));
    textLabel_->setTextColor(Color::rgb255(109, 109, 114));
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

// The label fills the height, inset 15 on both sides.
void TableViewHeaderFooterView::layoutSubviews() {
  contentView_->setFrame(bounds());
  if (textLabel_)
    textLabel_->setFrame({TableViewCell::kMargin, 0, std::max(0.0, bounds().width() - 2 * TableViewCell::kMargin),
                          bounds().height()});
}

}  // namespace ui
