#include "QVRideView.h"

#include "QVGetTaskController.h"
#include "QVTaskTargetCell.h"
#include "UIColorExtension.h"
#include "UIViewExtension.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

using UIColorExtension::getColor;

namespace {

std::shared_ptr<ui::Button> smallButton(const char* title) {
  auto b = std::make_shared<ui::Button>();
  b->setTitle(title);
  b->setBackgroundColor(getColor("FFC11B"));
  b->setTintColor(getColor("ffffff"));
  b->setTitleColor(getColor("ffffff"));
  b->titleLabel()->setFont(ui::Font::system(13));
  b->setCornerRadius(2);
  b->setClipsToBounds(true);
  return b;
}

std::shared_ptr<ui::Label> centredLabel() {
  auto l = std::make_shared<ui::Label>();
  l->setFont(ui::Font::system(16));
  l->setTextColor(getColor("333333"));
  l->setTextAlignment(ui::TextAlignment::Center);
  return l;
}

}  // namespace

QVRideView::QVRideView(const ui::Rect& frame) : ui::View(frame) {
  tipView = std::make_shared<ui::View>();
  tipView->setIdentifier("tipView");
  tipView->setBackgroundColor(getColor("fff3df"));
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &QVRideView::jumpToGetTask);
  tipView->addGestureRecognizer(tap);
  addSubview(tipView);

  tipLabel = std::make_shared<ui::Label>();
  tipLabel->setIdentifier("tipLabel");
  tipLabel->setFont(ui::Font::system(12));
  tipLabel->setTextColor(getColor("FFAE00"));
  tipView->addSubview(tipLabel);
  nextImageView = std::make_shared<ui::ImageView>();
  nextImageView->setImage(ui::Image::named("ic_nextstep"));
  tipView->addSubview(nextImageView);

  targetView = std::make_shared<ui::View>();
  targetView->setBackgroundColor(ui::Color::white());
  addSubview(targetView);
  septalLineView = std::make_shared<ui::View>();
  septalLineView->setBackgroundColor(getColor("E0E0E0"));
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

QVRideView::~QVRideView() {
  if (resetTargetCoverView) resetTargetCoverView->removeFromSuperview();
}

void QVRideView::layoutSubviews() {
  const double W = ui::Application::screenBounds().width();
  tipView->setFrame({0, 0, W, 36});
  tipLabel->setFrame({13, 12, W - 20, 15});
  tipLabel->setText("来自任务:" + ridSourceString);
  nextImageView->setFrame({W - 20, 11, 7, 13});
  targetView->setFrame({0, tipView->frame().maxY(), W, 120});
  septalLineView->setFrame({W / 2 - 1, 0, 1, 120});
  resetTargetImgView->setFrame({W / 4 - 16, 15, 32, 32});
  resetTargetLabel->setFrame({0, 58, W / 2 - 2, 16});
  resetTargetLabel->setText(rideTargetString);
  resetBtn->setFrame({W / 4 - 30, 84, 60, 23});
  rewardImgView->setFrame({3 * W / 4 - 16, 15, 32, 32});
  rewardLabel->setFrame({W / 2 + 2, 58, W / 2 - 2, 16});
  rewardBtn->setFrame({3 * W / 4 - 30, 84, 60, 23});
}

void QVRideView::jumpToGetTask() {
  if (auto nav = UIViewExtension::getCurrentNavController(*this))
    nav->pushViewController(std::make_shared<QVGetTaskController>(), true);
}

void QVRideView::resetBtnClick() {
  if (rideViewGroupArray.size() >= 2) {
    rideGroupTitleArray.clear();
    for (const auto& g : rideViewGroupArray) {
      rideGroupgidArray.push_back(g.gid);
      rideGroupTitleArray.push_back(g.gname);
    }
    setUpRideTableView();
    createRideGroupsView();
  } else if (rideViewGroupArray.size() == 1) {
    auto it = rideGroupDict.find(rideViewGroupArray.front().gid);
    rideTaskTargetArray = it == rideGroupDict.end() ? std::vector<TargetGroupsReply::Target>{} : it->second;
    if (rideTaskTargetArray.size() >= 2) {
      setUpRideTableView();
      rideTableView->reloadData();
    }
  }
}

void QVRideView::setUpRideTableView() {
  if (resetTargetCoverView) resetTargetCoverView->removeFromSuperview();
  const double W = ui::Application::screenBounds().width(), H = ui::Application::screenBounds().height();
  resetTargetCoverView = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  resetTargetCoverView->setIdentifier("resetTargetCoverView");
  resetTargetCoverView->setBackgroundColor(ui::Color::black().withAlpha(0.6f));

  auto closeBtn = std::make_shared<ui::Button>(ui::Rect{W - 30, 0.6 * H - 30, 20, 20});
  closeBtn->setIdentifier("closeBtn");
  closeBtn->setBackgroundImage(ui::Image::named("ic_close48x48"));
  closeBtn->addTarget(this, &QVRideView::close, ui::ControlEvents::TouchUpInside);

  rideTableView = std::make_shared<ui::TableView>(ui::Rect{0, 0.6 * H, W, 0.4 * H - 44});
  rideTableView->setIdentifier("rideTableView");
  rideTableView->setDelegate(this);
  rideTableView->setDataSource(this);
  rideTableView->setTableFooterView(std::make_shared<ui::View>());
  rideTableView->setRowHeight(QVTaskTargetCell::kHeight);
  rideTableView->registerNib(QVTaskTargetCell::kReuseIdentifier, "QVTaskTargetCell");
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, W, 44});
  header->setBackgroundColor(ui::Color::white());
  auto line = std::make_shared<ui::View>(ui::Rect{0, 43, W, 1});
  line->setBackgroundColor(getColor("e0e0e0"));
  header->addSubview(line);
  auto title = std::make_shared<ui::Label>(ui::Rect{10, 13, W - 20, 20});
  title->setText("重设目标（重设成功后第二天生效）");
  header->addSubview(title);
  rideTableView->setTableHeaderView(header);

  rideOkBtn = std::make_shared<ui::Button>(ui::Rect{0, H - 44, W, 44});
  rideOkBtn->setIdentifier("rideOkBtn");
  rideOkBtn->setBackgroundColor(getColor("cccccc"));
  rideOkBtn->setEnabled(false);
  rideOkBtn->setTitle("确定");
  rideOkBtn->titleLabel()->setFont(ui::Font::system(16));
  rideOkBtn->addTarget(this, &QVRideView::saveResetTargetCoverView, ui::ControlEvents::TouchUpInside);

  resetTargetCoverView->addSubview(closeBtn);
  resetTargetCoverView->addSubview(rideOkBtn);
  resetTargetCoverView->addSubview(rideTableView);
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(resetTargetCoverView);
}

void QVRideView::createRideGroupsView() {
  const double W = ui::Application::screenBounds().width(), H = ui::Application::screenBounds().height();
  rideGroupTableView = std::make_shared<ui::TableView>(ui::Rect{0, 0.6 * H, W, 300}, ui::TableViewStyle::Plain);
  rideGroupTableView->setIdentifier("rideGroupTableView");
  rideGroupTableView->setDelegate(this);
  rideGroupTableView->setDataSource(this);
  resetTargetCoverView->addSubview(rideGroupTableView);
  rideGroupTableView->reloadData();
}

void QVRideView::close() {
  if (resetTargetCoverView) resetTargetCoverView->removeFromSuperview();
}

void QVRideView::saveResetTargetCoverView() { close(); }

int QVRideView::numberOfRowsInSection(ui::TableView* tableView, int) {
  if (tableView == rideGroupTableView.get()) return int(rideGroupTitleArray.size());
  return int(rideTaskTargetArray.size());
}

std::shared_ptr<ui::TableViewCell> QVRideView::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                  const ui::IndexPath& ip) {
  const auto row = std::size_t(ip.row);
  if (tableView == rideGroupTableView.get()) {
    auto cell = tableView->dequeueReusableCell("cell");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "cell");
    if (row < rideGroupTitleArray.size()) cell->textLabel()->setText(rideGroupTitleArray[row]);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<QVTaskTargetCell>(
      tableView->dequeueReusableCell(QVTaskTargetCell::kReuseIdentifier, ip));
  if (cell && row < rideTaskTargetArray.size()) cell->showTarget(rideTaskTargetArray[row], false);
  return cell;
}
