#pragma once
// ImageBrowser: the tap-to-enlarge image browser. show() puts it in a window of its own above
// everything (level kWindowLevel): black, image k of n fitted to the screen, "k/n" at the top.
// A swipe left or right pages between the images; a tap fades it out and takes the window down.
//
//   auto browser = std::make_shared<ui::ImageBrowser>();
//   browser->setSourceImagesContainerView(grid);
//   browser->setCurrentImageIndex(2);
//   browser->setImageCount(4);
//   browser->setDelegate(this);
//   browser->show();
//
// Each page shows what the delegate gives as placeholderImageForIndex, fitted. The window keeps
// the browser alive while it shows (the application keeps the window). A browser of no images
// shows nothing. Identifiers: "imageBrowser", "imageBrowserIndex" (the label).
#include <memory>
#include <vector>

#include "ui/DelegateRef.h"
#include "ui/Image.h"
#include "ui/ScrollView.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

class ImageBrowser;
class Label;
class ImageView;

class ImageBrowserDelegate {
 public:
  virtual ~ImageBrowserDelegate() = default;
  virtual ImagePtr placeholderImageForIndex(ImageBrowser& browser, int index) = 0;
};

class ImageBrowser : public View, public ScrollViewDelegate {
 public:
  static constexpr double kWindowLevel = WindowLevelAlert + 100;
  static constexpr double kFadeDuration = 0.3;

  ImageBrowser();
  ~ImageBrowser() override;

  View* sourceImagesContainerView() const { return container_; }
  void setSourceImagesContainerView(View* view) { container_ = view; }
  int currentImageIndex() const { return index_; }
  void setCurrentImageIndex(int index);
  int imageCount() const { return count_; }
  void setImageCount(int count);
  void setDelegate(DelegateRef<ImageBrowserDelegate> delegate) { delegate_ = std::move(delegate); }

  void show();
  // Fades out, then takes the window down (what a tap does).
  void dismiss();
  // Between show() and the start of the fade-out.
  bool isShowing() const { return !window_.expired() && !closing_; }
  std::shared_ptr<Window> window() const { return window_.lock(); }
  const std::shared_ptr<Label>& indexLabel() const { return indexLabel_; }
  const std::shared_ptr<ScrollView>& pager() const { return pager_; }
  // The image view of page `index` (null before show()).
  ImageView* imageViewAt(int index) const;

  void layoutSubviews() override;
  void scrollViewDidScroll(ScrollView* scrollView) override;

 private:
  void refreshLabel();

  View* container_ = nullptr;
  int index_ = 0;
  int count_ = 0;
  DelegateRef<ImageBrowserDelegate> delegate_;
  std::weak_ptr<Window> window_;
  std::shared_ptr<ScrollView> pager_;
  std::shared_ptr<Label> indexLabel_;
  std::vector<std::shared_ptr<ImageView>> pages_;
  bool closing_ = false;
};

}  // namespace ui
