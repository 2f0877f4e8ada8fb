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

  QVPhotoList photoArr;
  std::ptrdiff_t currentIndex = 0;
  ReturnBlock returnNewSelectedPhotoArrBlock;
  bool isSelectOriginalPhoto = false;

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
  std::size_t count() const { return photoArr ? photoArr->size() : 0; }

  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::View> naviBar_;
  std::shared_ptr<ui::Label> counterLabel_;
  bool naviBarHidden_ = false;
  bool leaving_ = false;
};
