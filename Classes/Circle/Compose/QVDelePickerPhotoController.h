#pragma once
// The picked-photo preview: the compose page's photos full screen, one a page, with a dark top
// bar (back, "k/n", delete). Deleting changes the compose page's list itself; going back hands
// the list back through the return block.
#include <cstddef>
#include <functional>
#include <memory>

#include "Circle/Compose/QVPhotoList.h"
#include "ui/CollectionView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class QVDelePickerPhotoController : public ui::ViewController,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegateFlowLayout {
 public:
  using ReturnBlock = std::function<void(QVPhotoList photos, bool isSelectOriginalPhoto)>;

  QVDelePickerPhotoController();

  // The compose page's own list (deleting here deletes there), the photo shown first, and what
  // hears the list on leaving. Set before the push.
  void setPhotoArr(QVPhotoList photos) { photoArr_ = std::move(photos); }
  void setCurrentIndex(std::ptrdiff_t index) { currentIndex_ = index; }
  void setReturnNewSelectedPhotoArrBlock(ReturnBlock block) { returnNewSelectedPhotoArrBlock_ = std::move(block); }
  const QVPhotoList& photoArr() const { return photoArr_; }
  // The photo shown.
  std::ptrdiff_t currentIndex() const { return currentIndex_; }

  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<ui::View>& naviBar() const { return naviBar_; }
  const std::shared_ptr<ui::Label>& counterLabel() const { return counterLabel_; }
  bool isNaviBarHidden() const { return naviBarHidden_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void back();
  void deleteBtn(ui::Button* sender);

  int numberOfItemsInSection(ui::CollectionView*, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView*, const ui::IndexPath&) override;
  void scrollViewDidScroll(ui::ScrollView* scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

 private:
  void configCollectionView();
  void configCustomNaviBar();
  void refreshNaviBarAndBottomBarState();
  void deleteCurrentPhoto();
  std::size_t count() const { return photoArr_ ? photoArr_->size() : 0; }

  QVPhotoList photoArr_;
  std::ptrdiff_t currentIndex_ = 0;
  ReturnBlock returnNewSelectedPhotoArrBlock_;
  bool isSelectOriginalPhoto_ = false;

  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::View> naviBar_;
  std::shared_ptr<ui::Label> counterLabel_;
  bool naviBarHidden_ = false;
  bool leaving_ = false;
};
