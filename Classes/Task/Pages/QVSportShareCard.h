#pragma once
// QVSportShareCard: the sport page's share card and circle button. The card shows a snapshot of
// the page's ring and today's figures (whole, wherever the page lays them out) under the task's
// target, with the task's question over four share targets: the task's circle (through the
// profile gate), WeChat chat, QQ and WeChat moments.
//
//   shareCard_ = std::make_shared<QVSportShareCard>(weakPage, info);
//   shareCard_->ShareBtnClick();            // the share button
//   QVSportShareCard::friendGroup(page, circleID);   // the circle button
//
// The page holds the card while it shows; the card holds the page weakly.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/View.h"
#include "ui/ViewController.h"

class QVSportShareCard : public std::enable_shared_from_this<QVSportShareCard> {
 public:
  struct TaskInfo {
    int taskID = 0;
    std::string targetDescStr;
    int64_t circleID = 0;        // limitSnacksCircleID
    // The array holding the task-info record {"tid", "tn", "tgid", "tgd"}.
    std::shared_ptr<const fnd::Json> limitSnacksArrayM;
    // The page's ring and figure labels; the snapshot is the part of the page that holds them
    // (the whole page when none is given).
    std::vector<std::weak_ptr<ui::View>> figures;
  };

  QVSportShareCard(std::weak_ptr<ui::ViewController> page, TaskInfo info);
  ~QVSportShareCard();

  // Opens the card over the key window.
  void ShareBtnClick();
  // A share target of the card: 0 circle, 1 WeChat chat, 2 QQ, 3 WeChat moments.
  void shareBtnClick(int tag);
  void removeShareCover();
  // Called after every share target (the page clears its menu cover).
  void setOnShared(std::function<void()> block) { onShared_ = std::move(block); }

  // The background with the card over it at its width and 0.9 of its height.
  static ui::ImagePtr addImage(const ui::ImagePtr& background, const ui::ImagePtr& card);
  // Pushes the task's circle.
  static void friendGroup(ui::ViewController& page, int64_t circleID);
  // The question of the card for a task.
  static std::string questionText(int taskID);

  const std::shared_ptr<ui::View>& SharecoverView() const { return SharecoverView_; }
  const std::shared_ptr<ui::ImageView>& bgimageView() const { return bgimageView_; }
  const std::vector<ui::ImagePtr>& limitSnacksSelectedPhotos() const { return limitSnacksSelectedPhotos_; }
  // The part of the page's view (in its coordinates) the last snapshot shows.
  ui::Rect snapshotArea() const { return snapshotArea_; }

 private:
  std::weak_ptr<ui::ViewController> page_;
  TaskInfo info_;
  std::shared_ptr<ui::View> SharecoverView_;
  std::shared_ptr<ui::ImageView> bgimageView_;
  std::vector<ui::ImagePtr> limitSnacksSelectedPhotos_;
  ui::Rect snapshotArea_;
  std::function<void()> onShared_;
};
