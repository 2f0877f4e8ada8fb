/*
 * Builds the emoticon keyboard from three nested views. On first use the keyboard makes one list
 * view from a fresh read of the bundle table. The list view splits that table into pages of
 * kPageSize, lays them side by side in a paging scroll view and shows one dot per page. Each page
 * lays out its keys in a grid of 7 columns and 3 rows, with the delete key in the last cell. Keys
 * and the delete key reach listeners only through the default notification center, and they post
 * with no sender.
 */
#include "Circle/Emotion/QVEmotionKeyboard.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Circle/Emotion/QVEmotionTools.h"
#include "foundation/NotificationCenter.h"
#include "ui/Application.h"

// ---- QVEmotionButton ----

void QVEmotionButton::setEmotion(QVEmotions emotion) {
  emotion_ = std::move(emotion);
  setImage(ui::Image::named(emotion_.face_image_name));
  // The identifier carries the emoticon's code, so a key can be found by its code.
  setIdentifier("emotion_" + emotion_.face_name);
}

// ---- QVEmotionPageView ----

QVEmotionPageView::QVEmotionPageView() { setUp(); }

QVEmotionPageView::QVEmotionPageView(const ui::Rect& frame) : ui::View(frame) { setUp(); }

void QVEmotionPageView::setUp() {
  auto dele = std::make_shared<ui::Button>();
  dele->setImage(ui::Image::named("compose_emotion_delete"), ui::ControlState::Normal);
  dele->setImage(ui::Image::named("compose_emotion_delete_highlighted"), ui::ControlState::Highlighted);
  dele->setIdentifier("emotionDelete");
  // Posts with no object and no user info, so a listener cannot tell which keyboard sent it.
  dele->addAction([](ui::Control&) { fnd::NotificationCenter::defaultCenter().post(QVEmotionKeyboard::kDidDeleteNotification); },
                  ui::ControlEvents::TouchUpInside);
  addSubview(dele);
  deleBtn_ = dele;
}

// Adds one key per emoticon in table order; layoutSubviews places each key by that order.
void QVEmotionPageView::setEmotions(std::vector<QVEmotions> emotions) {
  emotions_ = std::move(emotions);
  for (const QVEmotions& emotion : emotions_) {
    auto button = std::make_shared<QVEmotionButton>();
    button->setEmotion(emotion);
    button->addAction(
        [](ui::Control& sender) {
          // The cast holds because this action is attached only to QVEmotionButton keys made just
          // above.
          const auto& key = static_cast<QVEmotionButton&>(sender);
          // The payload is {"selectEmotion": {"face_name": …, "face_image_name": …}}, which
          // QVEmotions::fromJson can read back.
          fnd::Json info{{QVEmotionKeyboard::kSelectEmotionKey, key.emotion().toJson()}};
          fnd::NotificationCenter::defaultCenter().post(QVEmotionKeyboard::kDidSelectNotification, nullptr, info);
        },
        ui::ControlEvents::TouchUpInside);
    addSubview(button);
  }
  setNeedsLayout();
}

// Picks the keys out of the subviews by type, in the order they were added, so the delete key
// added in setUp is skipped.
std::vector<QVEmotionButton*> QVEmotionPageView::emotionButtons() const {
  std::vector<QVEmotionButton*> out;
  for (const auto& view : subviews())
    if (auto* key = dynamic_cast<QVEmotionButton*>(view.get())) out.push_back(key);
  return out;
}

void QVEmotionPageView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double W = bounds().width(), H = bounds().height();
  // Cell size is (W - 40) / 7 by (H - 20) / 3. For example, a 375 × 181 page gives cells of about
  // 47.86 × 53.67 points.
  const double w = (W - 40) / 7, h = (H - 20) / 3;
  int index = 0;
  for (QVEmotionButton* key : emotionButtons()) {
    // Key i goes to column i % 7 and row i / 7. Key 19 lands in column 5 of row 2, which leaves
    // column 6 of row 2 free.
    key->setFrame({20 + w * (index % 7), 20 + h * (index / 7), w, h});
    ++index;
  }
  // W - 20 - w equals 20 + 6w, and H - h equals 20 + 2h, so the delete key fills exactly the
  // grid's last cell.
  if (ui::Button* dele = deleBtn()) dele->setFrame({W - 20 - w, H - h, w, h});
}

// ---- QVEmotionListView ----

QVEmotionListView::QVEmotionListView() { setUp(); }

QVEmotionListView::QVEmotionListView(const ui::Rect& frame) : ui::View(frame) { setUp(); }

void QVEmotionListView::setUp() {
  setBackgroundColor(ui::Color::white());
  auto scroll = std::make_shared<ui::ScrollView>();
  scroll->setPagingEnabled(true);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  // The list view is the scroll view's delegate, so the dots follow scrolling.
  scroll->setDelegate(this);
  addSubview(scroll);
  scrollView_ = scroll;
  auto dots = std::make_shared<ui::PageControl>();
  // The dots only show the current page; tapping them does nothing.
  dots->setUserInteractionEnabled(false);
  dots->setPageImage(ui::Image::named("compose_keyboard_dot_normal"));
  dots->setCurrentPageImage(ui::Image::named("compose_keyboard_dot_selected"));
  addSubview(dots);
  pageControl_ = dots;
}

void QVEmotionListView::setEmotions(std::vector<QVEmotions> emotions) {
  emotions_ = std::move(emotions);
  ui::ScrollView* scroll = scrollView();
  // Old pages are removed first, so a new table replaces the pages instead of adding more.
  for (QVEmotionPageView* page : pages()) page->removeFromSuperview();
  // Rounds up: 105 emoticons make 6 pages, the last holding 5. An empty table makes no pages.
  const std::size_t count = (emotions_.size() + kPageSize - 1) / kPageSize;
  pageControl()->setNumberOfPages(static_cast<int>(count));
  pageControl()->setCurrentPage(0);
  for (std::size_t k = 0; k < count; ++k) {
    const auto from = emotions_.begin() + static_cast<std::ptrdiff_t>(k * kPageSize);
    // The end is clamped to the table size, so the last page takes only the emoticons that remain.
    const auto to = emotions_.begin() + static_cast<std::ptrdiff_t>(std::min(emotions_.size(), (k + 1) * kPageSize));
    auto page = std::make_shared<QVEmotionPageView>();
    page->setEmotions(std::vector<QVEmotions>(from, to));
    scroll->addSubview(page);
  }
  setNeedsLayout();
}

std::vector<QVEmotionPageView*> QVEmotionListView::pages() const {
  std::vector<QVEmotionPageView*> out;
  if (ui::ScrollView* scroll = scrollView())
    for (const auto& view : scroll->subviews())
      if (auto* page = dynamic_cast<QVEmotionPageView*>(view.get())) out.push_back(page);
  return out;
}

void QVEmotionListView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double W = bounds().width(), H = bounds().height();
  // The dots take the bottom kPageControlHeight points. The scroll view takes the rest, clamped at
  // zero for views shorter than that.
  pageControl()->setFrame({0, H - kPageControlHeight, W, kPageControlHeight});
  ui::ScrollView* scroll = scrollView();
  scroll->setFrame({0, 0, W, std::max(0.0, H - kPageControlHeight)});
  const ui::Size size = scroll->bounds().size;
  const std::vector<QVEmotionPageView*> all = pages();
  // Each page is one full scroll-view width, placed side by side. The content width is the page
  // count times that width.
  for (std::size_t k = 0; k < all.size(); ++k) all[k]->setFrame({k * size.width, 0, size.width, size.height});
  scroll->setContentSize({static_cast<double>(all.size()) * size.width, 0});
}

void QVEmotionListView::scrollViewDidScroll(ui::ScrollView* scroll) {
  const double width = scroll->bounds().width();
  // A width of zero, as before the first layout, would make the division meaningless.
  if (width <= 0) return;
  // Rounds to the nearest page: an offset of 1.6 widths shows page 2.
  pageControl()->setCurrentPage(static_cast<int>(std::floor(scroll->contentOffset().x / width + 0.5)));
}

// ---- QVEmotionKeyboard ----

QVEmotionKeyboard::QVEmotionKeyboard() { setUp(); }

QVEmotionKeyboard::QVEmotionKeyboard(const ui::Rect& frame) : ui::View(frame) { setUp(); }

void QVEmotionKeyboard::setUp() {
  auto content = std::make_shared<ui::View>(bounds());
  addSubview(content);
  contentView_ = content;
  // Makes the list view now, so it exists before it is added to the content view.
  defaultlistView();
  content->addSubview(defaultlistView_);
}

QVEmotionListView& QVEmotionKeyboard::defaultlistView() {
  if (!defaultlistView_) {
    ui::View* content = contentView();
    // Takes the content view's bounds when it is made; layoutSubviews resizes it later.
    defaultlistView_ = std::make_shared<QVEmotionListView>(content ? content->bounds() : ui::Rect{});
    // Read afresh, as the keyboard always has; lookups keep their own copy.
    defaultlistView_->setEmotions(QVEmotionTools::readTable(QVEmotionTools::defaultTablePath()));
  }
  return *defaultlistView_;
}

void QVEmotionKeyboard::layoutSubviews() {
  ui::View::layoutSubviews();
  ui::View* content = contentView();
  if (!content) return;
  // The content view spans the whole screen width, whatever the keyboard's own width, and the
  // keyboard's full height.
  content->setFrame({0, 0, ui::Application::screenSize().width, bounds().height()});
  // Only the content view's last subview is stretched to fill it; after setUp, that subview is the
  // list view.
  if (!content->subviews().empty()) content->subviews().back()->setFrame(content->bounds());
}
