/*
 * Builds the ride screen's upper panel once in the constructor and positions it in layoutSubviews.
 * Layout also writes the source and target texts kept by the setters. The reset button opens a
 * QVTargetSheetView chosen by the number of groups. The sheet is kept in resetTargetCoverView:
 * each opening replaces it, and close, confirmation and destruction remove it. A tap on the tip
 * strip pushes QVGetTaskController onto the navigation controller found from this view.
 */
#include "Task/Pages/QVRideView.h"

#include "Core/QVPalette.h"
#include "Core/UIViewExtension.h"
#include "Task/Library/QVGetTaskController.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/NavigationController.h"

namespace {

constexpr ui::Color kRideTip = ui::Color::hex(0xffae00);  // the riding page's tip

// Shared style for the two gold action buttons, which layout makes 60×23.
std::shared_ptr<ui::Button> smallButton(const char* title) {
  auto b = std::make_shared<ui::Button>();
  b->setTitle(title);
  b->setBackgroundColor(QVPalette::kGold);
  b->setTintColor(QVPalette::kTextOnFill);
  b->setTitleColor(QVPalette::kTextOnFill);
  b->titleLabel()->setFont(ui::Font::system(13));
  b->setCornerRadius(2);
  b->setClipsToBounds(true);
  return b;
}

// Shared style for the two half-width captions.
std::shared_ptr<ui::Label> centredLabel() {
  auto l = std::make_shared<ui::Label>();
  l->setFont(ui::Font::system(16));
  l->setTextColor(QVPalette::kTextPrimary);
  l->setTextAlignment(ui::TextAlignment::Center);
  return l;
}

}  // namespace

QVRideView::QVRideView(const ui::Rect& frame) : ui::View(frame) {
  tipView = std::make_shared<ui::View>();
  tipView->setIdentifier("tipView");
  tipView->setBackgroundColor(QVPalette::kTipBackground);
  // The tap is on the whole 36-point tip strip, not just its label.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &QVRideView::jumpToGetTask);
  tipView->addGestureRecognizer(tap);
  addSubview(tipView);

  tipLabel = std::make_shared<ui::Label>();
  tipLabel->setIdentifier("tipLabel");
  tipLabel->setFont(ui::Font::system(12));
  tipLabel->setTextColor(kRideTip);
  tipView->addSubview(tipLabel);
  nextImageView = std::make_shared<ui::ImageView>();
  nextImageView->setImage(ui::Image::named("ic_nextstep"));
  tipView->addSubview(nextImageView);

  targetView = std::make_shared<ui::View>();
  targetView->setBackgroundColor(ui::Color::white());
  addSubview(targetView);
  septalLineView = std::make_shared<ui::View>();
  septalLineView->setBackgroundColor(QVPalette::kSeparator);
  targetView->addSubview(septalLineView);

  resetTargetImgView = std::make_shared<ui::ImageView>();
  resetTargetImgView->setImage(ui::Image::named("ic_taskdetails_target"));
  targetView->addSubview(resetTargetImgView);
  resetTargetLabel = centredLabel();
  resetTargetLabel->setIdentifier("resetTargetLabel");
  targetView->addSubview(resetTargetLabel);
  resetBtn = smallButton("重设目标");
  resetBtn->setIdentifier("resetBtn");
  resetBtn->addTarget(this, &QVRideView::resetBtnClick, ui::ControlEvents::TouchUpInside);
  targetView->addSubview(resetBtn);

  rewardImgView = std::make_shared<ui::ImageView>();
  rewardImgView->setImage(ui::Image::named("ic_taskdetails_gold"));
  targetView->addSubview(rewardImgView);
  rewardLabel = centredLabel();
  rewardLabel->setIdentifier("rewardLabel");
  rewardLabel->setText("暂无数据");
  targetView->addSubview(rewardLabel);
  rewardBtn = smallButton("立即领取");
  rewardBtn->setIdentifier("rewardBtn");
  rewardBtn->addTarget(this, &QVRideView::rewardBtnClick, ui::ControlEvents::TouchUpInside);
  targetView->addSubview(rewardBtn);
}

// Detaches the sheet so it does not outlive this view.
QVRideView::~QVRideView() {
  if (resetTargetCoverView) resetTargetCoverView->removeFromSuperview();
}

void QVRideView::layoutSubviews() {
  const double W = ui::Application::screenBounds().width();
  tipView->setFrame({0, 0, W, 36});
  tipLabel->setFrame({13, 12, W - 20, 15});
  // Texts are applied at layout time, which is why the setters only call setNeedsLayout.
  tipLabel->setText("来自任务:" + ridSourceString);
  nextImageView->setFrame({W - 20, 11, 7, 13});
  targetView->setFrame({0, tipView->frame().maxY(), W, 120});
  // One-point divider at the centre. For W 375 it sits at x 186.5, and the icons are centred at
  // W/4 and 3W/4 (93.75 and 281.25).
  septalLineView->setFrame({W / 2 - 1, 0, 1, 120});
  resetTargetImgView->setFrame({W / 4 - 16, 15, 32, 32});
  resetTargetLabel->setFrame({0, 58, W / 2 - 2, 16});
  resetTargetLabel->setText(rideTargetString);
  // Each button is 60 wide and centred under its icon: x = W/4 − 30 and 3W/4 − 30.
  resetBtn->setFrame({W / 4 - 30, 84, 60, 23});
  rewardImgView->setFrame({3 * W / 4 - 16, 15, 32, 32});
  rewardLabel->setFrame({W / 2 + 2, 58, W / 2 - 2, 16});
  rewardBtn->setFrame({3 * W / 4 - 30, 84, 60, 23});
}

void QVRideView::jumpToGetTask() {
  // Does nothing when no navigation controller is found.
  if (auto nav = UIViewExtension::getCurrentNavController(*this))
    nav->pushViewController(std::make_shared<QVGetTaskController>(), true);
}

void QVRideView::resetBtnClick() {
  // With two or more groups, the sheet opens on the group list.
  if (rideViewGroupArray.size() >= 2) {
    setUpRideTableView();
    createRideGroupsView();
  } else if (rideViewGroupArray.size() == 1) {
    auto it = rideGroupDict.find(rideViewGroupArray.front().gid);
    // A gid missing from the map gives an empty list, so nothing opens.
    rideTaskTargetArray = it == rideGroupDict.end() ? std::vector<TargetGroupsReply::Target>{} : it->second;
    if (rideTaskTargetArray.size() >= 2) {
      setUpRideTableView();
      resetTargetCoverView->showTargets(rideTaskTargetArray, std::nullopt);
    }
  }
}

void QVRideView::setUpRideTableView() {
  // Removes any sheet still shown before the pointer is replaced, so this view shows at most one
  // sheet.
  close();
  resetTargetCoverView = std::make_shared<QVTargetSheetView>(
      "重设目标（重设成功后第二天生效）",
      QVTargetSheetView::Names{"resetTargetCoverView", "closeBtn", "rideTableView", "rideOkBtn", "rideGroupTableView"});
  // Rows are not choosable here, so the sheet only lists.
  resetTargetCoverView->setRowsChoosable(false);
  resetTargetCoverView->setDelegate(this);
  resetTargetCoverView->show();
}

void QVRideView::createRideGroupsView() { resetTargetCoverView->showGroups(rideViewGroupArray); }

void QVRideView::close() {
  if (resetTargetCoverView) resetTargetCoverView->removeFromSuperview();
}

// Confirming only closes the sheet; no target is stored.
void QVRideView::saveResetTargetCoverView() { close(); }
