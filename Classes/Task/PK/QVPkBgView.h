#pragma once
// The PK arena's overlay as the sport page shows it for now: a plain white card with the arena's
// title over the page's dark cover. The arena's own stages (opponents, picking one, the result)
// come with the arena itself; until then the overlay only tells its delegate nothing.
#include <memory>
#include <string>

#include "ui/View.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class QVPkBgView;

// Tags telling the two delegate calls apart (both hand over the overlay and the button).
struct QVPkEnterBtn {};
struct QVPkPickerBtn {};

class QvpkBgViewDelegate {
 public:
  virtual ~QvpkBgViewDelegate() = default;
  // The overlay's enter button: its second stage.
  virtual void qvpkBgView(QVPkBgView& view, QVPkEnterBtn, ui::Button* enterBtn) = 0;
  // One of the four opponent cards, told by its tag.
  virtual void qvpkBgView(QVPkBgView& view, QVPkPickerBtn, ui::Button* pickerBtn) = 0;
};

class QVPkBgView : public ui::View {
 public:
  static constexpr const char* kDefaultTitle = "步行竞技场";

  QVPkBgView();
  explicit QVPkBgView(const ui::Rect& frame);

  void setTitle(const std::string& title);
  std::string title() const;
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

  std::weak_ptr<QvpkBgViewDelegate> delegate;

  void layoutSubviews() override;
  std::string className() const override { return "QVPkBgView"; }

 private:
  void build();
  std::shared_ptr<ui::Label> titleLabel_;
};
