#pragma once
// Button (the phone's custom type): per-state title, title colour, attributed title, image
// and background image for normal, highlighted, selected and disabled (and their mixes). A
// state without its own value uses the selected value for selected mixes, else the normal
// one. Defaults: title in the system font of 15, white.
//
// Layout as on the phone: the content rect is the bounds inset by contentEdgeInsets; the image
// sits left of the title and the pair is placed by the content alignment (centred by default).
// imageEdgeInsets and titleEdgeInsets inset the content rect for each of the two, so equal
// and opposite insets move one of them: the image's x is (its inset rect's midX − (imageW +
// titleW) / 2) when centred, the title's that plus imageW; vertically each is centred in its own
// inset rect. The title's width is capped by its rect's width less the image's. The
// background image fills the bounds (with its caps). Frames of titleLabel() and imageView()
// are current after layoutIfNeeded().
//
// A highlighted button without a highlighted image darkens its image (adjustsImageWhenHighlighted);
// a disabled one without a disabled image lightens it (adjustsImageWhenDisabled).
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ui/AttributedString.h"
#include "ui/Control.h"
#include "ui/Image.h"

namespace ui {

class Label;
class ImageView;

class Button : public Control {
 public:
  Button();
  explicit Button(const Rect& frame);
  ~Button() override;

  void setTitle(std::string_view title, ControlState state = ControlState::Normal);
  std::optional<std::string> title(ControlState state) const;
  void setTitleColor(const Color& color, ControlState state = ControlState::Normal);
  std::optional<Color> titleColor(ControlState state) const;
  void setAttributedTitle(std::optional<AttributedString> title, ControlState state = ControlState::Normal);
  void setImage(ImagePtr image, ControlState state = ControlState::Normal);
  ImagePtr image(ControlState state) const;
  void setBackgroundImage(ImagePtr image, ControlState state = ControlState::Normal);
  ImagePtr backgroundImage(ControlState state) const;

  // Values for the current state (with the fallbacks above).
  std::string currentTitle() const;
  Color currentTitleColor() const;
  ImagePtr currentImage() const;
  ImagePtr currentBackgroundImage() const;

  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& e);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& e);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& e);
  bool adjustsImageWhenHighlighted() const { return adjustsHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool a);
  bool adjustsImageWhenDisabled() const { return adjustsDisabled_; }
  void setAdjustsImageWhenDisabled(bool a);

  virtual Rect backgroundRectForBounds(const Rect& bounds) const;
  virtual Rect contentRectForBounds(const Rect& bounds) const;
  virtual Rect titleRectForContentRect(const Rect& contentRect) const;
  virtual Rect imageRectForContentRect(const Rect& contentRect) const;

  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  void drawRect(gfx::Painter& p, const Rect& rect) override;
  std::string visibleText() const override { return currentTitle(); }

 protected:
  void stateDidChange() override;

 private:
  template <class T>
  using PerState = std::map<unsigned, T>;
  template <class T>
  const T* lookup(const PerState<T>& m, ControlState s) const;
  void refresh();
  Size titleSize() const;
  Size imageSize() const;

  PerState<std::string> titles_;
  PerState<Color> titleColors_;
  PerState<AttributedString> attributedTitles_;
  PerState<ImagePtr> images_;
  PerState<ImagePtr> backgrounds_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_, titleInsets_, imageInsets_;
  bool adjustsHighlighted_ = true, adjustsDisabled_ = true;
};

}  // namespace ui
