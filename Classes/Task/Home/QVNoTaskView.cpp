/*
 * Builds the no-task view in code under the nib name "QVNoTaskView", laid out for a 375-point
 * width. Autoresizing masks keep the icon and button centred and let the text stretch when the
 * real width differs. Its button posts "jumptaskVc" with no object, and noTaskView loads the view
 * by that nib name.
 */
#include "Task/Home/QVNoTaskView.h"

#include "Core/QVPalette.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVNoTaskView) {
  // Frames assume this width. The masks adjust them once the view takes its real size, e.g. the
  // icon's x of 139.5 keeps it centred.
  const double W = 375;
  auto view = std::make_shared<QVNoTaskView>(ui::Rect{0, 0, W, 300});
  view->setAutoresizingMask(ui::FlexibleWidth);

  auto icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Image::named("ic_home_placeholder")), "bexoIcon");
  icon->setFrame({W / 2 - 48, 40, 96, 96});
  icon->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  view->addSubview(icon);

  auto text = std::make_shared<ui::Label>(ui::Rect{0, 156, W, 18});
  text->setText("您还没有领取任务哦~");
  text->setFont(ui::Font::system(15));
  text->setTextColor(QVPalette::kTextHint);
  text->setTextAlignment(ui::TextAlignment::Center);
  text->setAutoresizingMask(ui::FlexibleWidth);
  view->addSubview(text);

  auto receive = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W / 2 - 75, 190, 150, 40}), "receiveBtn");
  receive->setTitle("马上领取");
  receive->setTitleColor(ui::Color::white());
  receive->titleLabel()->setFont(ui::Font::system(16));
  receive->setBackgroundColor(QVPalette::kAccent);
  receive->setCornerRadius(2);
  receive->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  // The target is the view's raw pointer, so the button reaches receiveBtn on the view that owns
  // it.
  receive->addTarget(view.get(), &QVNoTaskView::receiveBtn, ui::ControlEvents::TouchUpInside);
  view->addSubview(receive);

  view->bexoIcon = icon;
  return {view};
}

std::shared_ptr<QVNoTaskView> QVNoTaskView::noTaskView() { return ui::Nib::loadAs<QVNoTaskView>("QVNoTaskView"); }

// Only broadcasts; whichever observer listens decides what to open.
void QVNoTaskView::receiveBtn() { fnd::NotificationCenter::defaultCenter().post("jumptaskVc"); }
