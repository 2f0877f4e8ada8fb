#pragma once
// The PK arena's card, shown in the middle of a dimmed screen. It stacks three stages: the intro
// (`firestView`: title, PKs a day, attempts left, enter), the picker (`secondView`: four face-down
// opponent cards tagged 2000, 3000, 4000, 5000) and the result (`thirdView`: my side against the
// opponent's, the winner's hat, the win or loss message, once more or out of attempts).
//
// The card itself only rings the avatars, closes the arena (its superview, the cover, leaves the
// screen with it), goes back from the result to the cards, and hands the enter and card taps to
// its delegate, the host that opened it (QVPkHost), which fills the labels and moves the stages.
//
//   auto card = QVPkBgView::CreatpkBgView();   // a new card from its interface file
//   card->delegate = host;                     // weak
#include <memory>

#include "ui/Nib.h"
#include "ui/View.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class QVPkBgView;

// Tags telling the two delegate calls apart (both hand over the card and the tapped button).
struct QVPkEnterBtn {};
struct QVPkPickerBtn {};

class QvpkBgViewDelegate {
 public:
  virtual ~QvpkBgViewDelegate() = default;
  // The enter button: the user asks to see the cards.
  virtual void qvpkBgView(QVPkBgView& view, QVPkEnterBtn, ui::Button* enterBtn) = 0;
  // One of the four opponent cards, told by its tag.
  virtual void qvpkBgView(QVPkBgView& view, QVPkPickerBtn, ui::Button* pickerBtn) = 0;
};

class QVPkBgView : public ui::View, public ui::NibAwakable {
 public:
  using ui::View::View;

  // A new card from the interface file "QVPkBgView"; nothing is cached.
  static std::shared_ptr<QVPkBgView> CreatpkBgView();

  std::weak_ptr<QvpkBgViewDelegate> delegate;

  // ---- Outlets of the interface file ----
  std::weak_ptr<ui::Label> pkTaskLabel, pkheaderLabel, everydayLabel, remainderLabel, myNameLabel, myStepsLabel,
      otherNameLabel, otherStepsLabel, outOfLabel;
  std::weak_ptr<ui::View> firestView, secondView, thirdView, wintipView, losetipView;
  std::weak_ptr<ui::ImageView> myiconView, mywinHatView, othericonView, otherwinHatView;
  std::weak_ptr<ui::Button> onceBtn, enterbtn;

  // Rings the two avatars.
  void awakeFromNib() override;

  // ---- Actions ----
  void closeBtn(ui::Button* sender);
  void enterBtn(ui::Button* sender);
  void pickerBtn(ui::Button* sender);
  void onceMoreBtn(ui::Button* sender);

  std::string className() const override { return "QVPkBgView"; }

  // The four cards' tags, first to fourth opponent of the list.
  static constexpr int kCardTags[4] = {2000, 3000, 4000, 5000};
  static constexpr double kAvatarRadius = 35.0;
};
