#pragma once
// The me tab ("我的"): a header picture with the avatar and nickname over seven rows in three
// sections (trends, reports with their unread counter, shop; partners, feedback, settings; the
// invitation reward). Everything shown is read afresh from the archived account, the user
// defaults and the avatar file; the nickname only at load, on "perfectInfo" and from the profile
// editor's block. Each appearance also reads the profile the server holds, whose nickname and
// portrait then show (the portrait only while the phone keeps no avatar picture). The tab frame makes the page the root of tab 3 and keeps its badge itself; the
// trends page looks for this class beneath it.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "ui/Image.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace fnd {
struct Notification;
}
namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVMineController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  static constexpr double kHeaderHeight = 155;
  static constexpr double kTopInset = 135;
  // Pulled further than this, the header picture stretches to the list's top edge.
  static constexpr double kStretchOffset = -160;

  QVMineController();

  // Created on first use.
  const std::shared_ptr<ui::TableView>& tableView();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void setupDefault();
  // The header's tap: the profile editor, whose block puts a saved nickname in the header.
  void editPersonalInfo();
  // The kept avatar picture, else the portrait (the server's when read, else the archive's), else
  // the placeholder.
  void showAvatar();
  void perfectInfo(const fnd::Notification& notification);

  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::optional<double> heightForFooterInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView* tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  void scrollViewDidScroll(ui::ScrollView* scrollView) override;

 private:
  std::shared_ptr<ui::ImageView> imageview;  // header picture
  std::shared_ptr<ui::ImageView> iconview;   // avatar
  std::shared_ptr<ui::Label> nameLabel;      // nickname
  using AvatarStamp = std::pair<long long, std::uintmax_t>;  // the avatar file's write time and size

  std::shared_ptr<ui::TableView> tableView_;
  ui::ImagePtr avatarImage_;
  AvatarStamp avatarStamp_{};
  std::string serverPortrait_;  // from the last profile read
  bool onScreen_ = false;       // a profile read answering later must not overwrite the editor's save
};
