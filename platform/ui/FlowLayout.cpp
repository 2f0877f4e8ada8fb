/*
 * Places collection view items in lines and caches the result: setters and invalidation only set
 * dirty_, and the three query methods call ensure(), which runs compute() once per invalidation.
 * compute walks the sections in order, takes insets, spacings and sizes from the delegate when it
 * is a CollectionViewDelegateFlowLayout, breaks each section into lines, and appends one attribute
 * per item to items_. sectionStarts_ records where each section begins there for direct lookup.
 * The running main coordinate becomes the content size along the scroll direction.
 */
#include "ui/FlowLayout.h"

#include <algorithm>
#include <cmath>

#include "ui/CollectionView.h"

namespace ui {

namespace {
// Lets a line whose items add up exactly to the available extent stay whole despite rounding.
constexpr double kEpsilon = 1e-6;
}

FlowLayout::FlowLayout() = default;

FlowLayout::~FlowLayout() = default;

void FlowLayout::changed() {
  dirty_ = true;
  // The base version is called directly so that FlowLayout::invalidateLayout is not run a second
  // time.
  CollectionViewLayout::invalidateLayout();
}

void FlowLayout::setItemSize(Size s) {
  // Each setter skips invalidation when the value is unchanged.
  if (s == itemSize_) return;
  itemSize_ = s;
  changed();
}

void FlowLayout::setMinimumLineSpacing(double s) {
  if (s == lineSpacing_) return;
  lineSpacing_ = s;
  changed();
}

void FlowLayout::setMinimumInteritemSpacing(double s) {
  if (s == interitemSpacing_) return;
  interitemSpacing_ = s;
  changed();
}

void FlowLayout::setSectionInset(const EdgeInsets& e) {
  if (e == sectionInset_) return;
  sectionInset_ = e;
  changed();
}

void FlowLayout::setScrollDirection(CollectionViewScrollDirection d) {
  if (d == direction_) return;
  direction_ = d;
  changed();
}

void FlowLayout::setLineAlignment(FlowLineAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  changed();
}

// Only marks dirty; the work happens on the first query, so a subclass's property changes made
// after calling this still count.
void FlowLayout::prepareLayout() { dirty_ = true; }

void FlowLayout::invalidateLayout() {
  dirty_ = true;
  CollectionViewLayout::invalidateLayout();
}

bool FlowLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) {
  CollectionView* cv = collectionView();
  // Scrolling moves only the bounds origin, so it does not invalidate; with no collection view
  // nothing does.
  return cv && newBounds.size != cv->bounds().size;
}

void FlowLayout::compute() {
  dirty_ = false;
  items_.clear();
  sectionStarts_.clear();
  contentSize_ = {};
  CollectionView* cv = collectionView();
  if (!cv) return;
  // The locked handle keeps the delegate alive through the whole computation; fd is null when the
  // delegate is not a flow delegate.
  auto delegate = cv->delegate().lock();
  auto* fd = dynamic_cast<CollectionViewDelegateFlowLayout*>(delegate.get());
  bool vertical = direction_ == CollectionViewScrollDirection::Vertical;
  Size bounds = cv->bounds().size;
  EdgeInsets ci = cv->contentInset();
  // Clamped at 0 so content insets larger than the view give no negative extent.
  double crossExtent = std::max(0.0, vertical ? bounds.width - ci.horizontal() : bounds.height - ci.vertical());
  double main = 0;  // along the scroll direction
  int sections = cv->numberOfSections();
  for (int s = 0; s < sections; ++s) {
    // Pushed before the empty check, so an empty section still gets an entry, equal to the next
    // section's start.
    sectionStarts_.push_back(items_.size());
    int n = cv->numberOfItemsInSection(s);
    if (n <= 0) continue;
    EdgeInsets in = sectionInset_;
    double lineSp = lineSpacing_, interSp = interitemSpacing_;
    if (fd) {
      if (auto v = fd->insetForSectionAtIndex(cv, this, s)) in = *v;
      if (auto v = fd->minimumLineSpacingForSectionAtIndex(cv, this, s)) lineSp = *v;
      if (auto v = fd->minimumInteritemSpacingForSectionAtIndex(cv, this, s)) interSp = *v;
    }
    double crossLead = vertical ? in.left : in.top;
    // May be zero or negative; each line still takes its first item, because the break test only
    // applies when j > i.
    double avail = crossExtent - (vertical ? in.horizontal() : in.vertical());
    main += vertical ? in.top : in.left;
    std::vector<Size> sizes(std::size_t(n), itemSize_);
    if (fd)
      for (int i = 0; i < n; ++i)
        if (auto v = fd->sizeForItemAtIndexPath(cv, this, IndexPath::forItem(i, s))) sizes[std::size_t(i)] = *v;
    auto crossOf = [vertical](Size z) { return vertical ? z.width : z.height; };
    auto mainOf = [vertical](Size z) { return vertical ? z.height : z.width; };
    int i = 0;
    bool firstLine = true;
    while (i < n) {
      int j = i;
      double used = 0, thickness = 0, sum = 0;
      while (j < n) {
        double c = crossOf(sizes[std::size_t(j)]);
        double need = j == i ? c : used + interSp + c;
        // With avail 320, spacing 10 and items 100 wide: need runs 100, 210, 320 (fits), 430, so
        // the line holds three items.
        if (j > i && need > avail + kEpsilon) break;
        used = need;
        sum += c;
        thickness = std::max(thickness, mainOf(sizes[std::size_t(j)]));
        ++j;
      }
      int count = j - i;
      bool lastLine = j >= n;
      // Line spacing separates lines only within a section; sections are separated by their insets
      // alone.
      if (!firstLine) main += lineSp;
      double cross = crossLead, gap = interSp;
      if (alignment_ == FlowLineAlignment::Justified) {
        // One item is centred: avail 320, sum 100 puts it at crossLead + 110. Several items on a
        // line that is not last share the slack: avail 330, three items 100 wide give gaps of 15.
        if (count == 1)
          cross = crossLead + (avail - sum) / 2;
        else if (!lastLine)
          gap = (avail - sum) / (count - 1);
      }
      for (int k = i; k < j; ++k) {
        Size z = sizes[std::size_t(k)];
        // Centres an item along the main axis in a thicker line: thickness 60, item 40 gives an
        // offset of 10.
        double m = main + (thickness - mainOf(z)) / 2;
        CollectionViewLayoutAttributes a;
        a.indexPath = IndexPath::forItem(k, s);
        a.frame = vertical ? Rect{cross, m, z.width, z.height} : Rect{m, cross, z.width, z.height};
        items_.push_back(a);
        cross += crossOf(z) + gap;
      }
      main += thickness;
      firstLine = false;
      i = j;
    }
    main += vertical ? in.bottom : in.right;
  }
  contentSize_ = vertical ? Size{crossExtent, main} : Size{main, crossExtent};
}

Size FlowLayout::collectionViewContentSize() {
  ensure();
  return contentSize_;
}

std::vector<CollectionViewLayoutAttributes> FlowLayout::layoutAttributesForElementsInRect(const Rect& rect) {
  ensure();
  std::vector<CollectionViewLayoutAttributes> out;
  // Scans every item of every section.
  for (auto& a : items_)
    if (a.frame.intersects(rect)) out.push_back(a);
  return out;
}

std::optional<CollectionViewLayoutAttributes> FlowLayout::layoutAttributesForItemAtIndexPath(const IndexPath& ip) {
  ensure();
  if (ip.section < 0 || ip.section >= int(sectionStarts_.size()) || ip.row < 0) return std::nullopt;
  std::size_t at = sectionStarts_[std::size_t(ip.section)] + std::size_t(ip.row);
  // Checking the index path rejects a row past its section's item count, which would otherwise
  // land on the next section's items.
  if (at >= items_.size() || items_[at].indexPath != ip) return std::nullopt;
  return items_[at];
}

}  // namespace ui
