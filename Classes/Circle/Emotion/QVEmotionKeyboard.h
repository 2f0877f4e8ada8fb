#pragma once
// The emoticon keyboard shown in place of the system keyboard: pages of 20 emoticons and a delete
// key in a 7 × 3 grid, paged sideways, with dots for the pages. A tapped key broadcasts
// kDidSelectNotification with the emoticon's JSON under "selectEmotion", the delete key
// kDidDeleteNotification; neither names a sender. The host decides which input receives them.
#include <memory>
#include <vector>

#include "Circle/Emotion/QVEmotions.h"
#include "ui/Button.h"
#include "ui/PageControl.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

// A key: shows its emoticon's image and never dims when pressed. Identifier "emotion_<face_name>".
class QVEmotionButton : public ui::Button {
 public:
  const QVEmotions& emotion() const { return emotion_; }
  void setEmotion(QVEmotions emotion);
  void setHighlighted(bool) override {}

 private:
  QVEmotions emotion_;
};

// One page: up to 20 keys and the delete key ("emotionDelete") in the grid's last cell.
class QVEmotionPageView : public ui::View {
 public:
  QVEmotionPageView();
  explicit QVEmotionPageView(const ui::Rect& frame);

  const std::vector<QVEmotions>& emotions() const { return emotions_; }
  void setEmotions(std::vector<QVEmotions> emotions);
  ui::Button* deleBtn() const { return deleBtn_.lock().get(); }
  std::vector<QVEmotionButton*> emotionButtons() const;

  void layoutSubviews() override;

 private:
  void setUp();
  std::vector<QVEmotions> emotions_;
  std::weak_ptr<ui::Button> deleBtn_;
};

// The paged body: a paging scroll view of pages over a 35-point row of dots.
class QVEmotionListView : public ui::View, public ui::ScrollViewDelegate {
 public:
  static constexpr int kPageSize = 20;
  static constexpr double kPageControlHeight = 35;

  QVEmotionListView();
  explicit QVEmotionListView(const ui::Rect& frame);

  const std::vector<QVEmotions>& emotions() const { return emotions_; }
  void setEmotions(std::vector<QVEmotions> emotions);
  ui::ScrollView* scrollView() const { return scrollView_.lock().get(); }
  ui::PageControl* pageControl() const { return pageControl_.lock().get(); }
  std::vector<QVEmotionPageView*> pages() const;

  void layoutSubviews() override;
  void scrollViewDidScroll(ui::ScrollView* scrollView) override;

 private:
  void setUp();
  std::vector<QVEmotions> emotions_;
  std::weak_ptr<ui::ScrollView> scrollView_;
  std::weak_ptr<ui::PageControl> pageControl_;
};

class QVEmotionKeyboard : public ui::View {
 public:
  static constexpr const char* kDidSelectNotification = "QVEmotionDidselectedNotification";
  static constexpr const char* kDidDeleteNotification = "QVEmotionDidDeleteNotication";
  static constexpr const char* kSelectEmotionKey = "selectEmotion";
  static constexpr double kHeight = 216;

  QVEmotionKeyboard();
  explicit QVEmotionKeyboard(const ui::Rect& frame);

  ui::View* contentView() const { return contentView_.lock().get(); }
  // Made on first use from the bundle's table.
  QVEmotionListView& defaultlistView();

  void layoutSubviews() override;

 private:
  void setUp();
  std::weak_ptr<ui::View> contentView_;
  std::shared_ptr<QVEmotionListView> defaultlistView_;
};
