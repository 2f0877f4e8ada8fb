#pragma once
// "完善信息": the page the profile gate sends a user without a nickname to. One avatar row (the
// photo sheet) and one nickname row; "保存" uploads the avatar file, then sends nickname and
// portrait together. On status 0 the nickname becomes the user default "user_name" (the gate
// then lets the user pass for good), a pop-up announces the coins for 1.5 s, "perfectInfo" is
// posted with the name, and the page goes back 0.25 s after the pop-up. Anything else shows the
// server's "msg" and the page stays.
#include <memory>
#include <string>

#include "foundation/Json.h"
#include "services/ImagePicker.h"
#include "ui/TableViewController.h"

namespace ui {
class Button;
class View;
}  // namespace ui

class QVAvatarCell;
class QVEditPersonalNickNameCell;
class QVPerfectInfoHeaderView;

class QVPerfectInfoController : public ui::TableViewController, public svc::ImagePickerDelegate {
 public:
  QVPerfectInfoController();
  ~QVPerfectInfoController() override;

  // The gate's condition, read afresh: the signed-in account's nickname is empty and no
  // nickname was stored on this device ("user_name", even an empty one, lets the user pass).
  static bool needsProfile();

  // Whether the photo sheet is up on the key window.
  bool photoSheetShows() const;
  // The last picked picture as scaled for the avatar.
  const ui::ImagePtr& scaledAvatar() const { return NewImage; }

  void viewDidLoad() override;

  // The photo sheet: "拍照" (tag 2), "手机相册选择" (1), "取消" (0).
  void addCoverViewOfPersonalInfo();
  void portraitBtnClick(ui::Button* sender);
  // The action sheet tagged 255 (no screen creates one; kept for its buttons' rules).
  void actionSheetClickedButtonAtIndex(int sheetTag, int buttonIndex);

  void SaveUserInfo();
  void perfectInfoSaveBlock(const fnd::Json& uploadReply);
  // The server took the nickname and `portrait`.
  void perfectInfoDoneBlock(const std::string& nickname, const std::string& portrait);

  // The nickname typed into the row.
  std::string nickname() const;

  // ui::TableViewDataSource / ui::TableViewDelegate
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView* tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  // svc::ImagePickerDelegate
  void didFinishPickingMedia(svc::ImagePickerController* picker, const svc::ImagePickerInfo& info) override;

  static constexpr const char* kMessagePath = "/rest/3.0/user/info/message/";
  static constexpr double kPopupSeconds = 1.5;
  static constexpr double kPopDelay = 0.25;

 private:
  std::shared_ptr<ui::View> personalCoverView;
  ui::ImagePtr NewImage;
  std::shared_ptr<QVAvatarCell> avatarCell;
  std::shared_ptr<QVEditPersonalNickNameCell> nickNameCell;
  std::shared_ptr<QVPerfectInfoHeaderView> headerView;
  // The coins pop-up while it shows.
  std::shared_ptr<ui::View> popupView;

  // From a picture's pick until its save's outcome (QVServerProfile::pictureOnItsWay()).
  std::shared_ptr<void> pictureOnItsWay_;
  void presentPicker(svc::Photos::Source source);
  void removeCoverView();
};
