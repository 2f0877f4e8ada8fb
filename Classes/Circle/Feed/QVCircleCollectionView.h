#pragma once
// The photo grid of a post cell: one item per photo of the post (150, 120 or 90 points square for
// one, four or any other number), each loaded from the image host over the "queshentu"
// placeholder. A tap opens the image browser at that photo, which takes the grid's own images.
#include <memory>
#include <optional>

#include "ui/CollectionView.h"
#include "ui/Nib.h"
#include "widgets/ImageBrowser.h"

class QVCircleMessage;

class QVCircleCollectionView : public ui::CollectionView,
                               public ui::CollectionViewDataSource,
                               public ui::CollectionViewDelegateFlowLayout,
                               public ui::ImageBrowserDelegate,
                               public ui::NibAwakable {
 public:
  explicit QVCircleCollectionView(const ui::Rect& frame);

  std::shared_ptr<QVCircleMessage> circleMessage;
  void setCircleMessage(std::shared_ptr<QVCircleMessage> message) { circleMessage = std::move(message); }

  // The browser of the last tap, while it shows.
  const std::shared_ptr<ui::ImageBrowser>& imageBrowser() const { return browser_; }

  void awakeFromNib() override;

  using ui::CollectionView::cellForItemAtIndexPath;
  using ui::CollectionView::numberOfItemsInSection;

  int numberOfItemsInSection(ui::CollectionView* collectionView, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView* collectionView,
                                                                 const ui::IndexPath& ip) override;
  std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView*, ui::CollectionViewLayout*,
                                                 const ui::IndexPath&) override;
  void didSelectItemAtIndexPath(ui::CollectionView* collectionView, const ui::IndexPath& ip) override;
  ui::ImagePtr placeholderImageForIndex(ui::ImageBrowser& browser, int index) override;

  static constexpr const char* kReuseIdentifier = "messagePic";

 private:
  int photoCount() const;
  std::shared_ptr<ui::ImageBrowser> browser_;
};
