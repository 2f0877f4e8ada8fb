#pragma once
// "编辑个人信息": the profile editor the me tab opens from its header. Two grouped sections: the
// avatar and the nickname, then sex, age, height and weight. The avatar row opens the photo
// sheet (camera or album); the picture is squared, scaled to 300 × 300, kept as "usericon.png",
// uploaded and saved as the portrait. The nickname row opens a bottom panel whose save sends
// "user_name"; the four others push their single-field editors (mode 1). Rows prefer the
// device's defaults ("user_name", "sex", "age", "height", "weight") to the account's fields.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "foundation/Json.h"
#include "services/ImagePicker.h"
#include "ui/TableViewController.h"
#include "ui/TextField.h"

namespace ui {
class Button;
class View;
}  // namespace ui

class QVEditPersonalOthersCell;
class QVAvatarCell;

class QVPersonalInfoController : public ui::TableViewController,
                                 public svc::ImagePickerDelegate,
                                 public ui::TextFieldDelegate {
 public:
  // The me tab passes ui::TableViewStyle::Grouped.
  explicit QVPersonalInfoController(ui::TableViewStyle style);
  ~QVPersonalInfoController() override;

  using NameBlock = std::function<void(const std::string& nickname)>;
  // Called with the nickname once the server took it (status 0).
  void returnBlock(NameBlock block) { returnNameBlock = std::move(block); }
  const NameBlock& nameBlock() const { return returnNameBlock; }

  // What the sex and birthday editors last handed back, or the defaults as the page last came on screen.
  const std::string& sexSnapshot() const { return personalSexString; }
  const std::string& birthdaySnapshot() const { return personalAgeString; }
  // Whether the photo sheet is up on the key window.
  bool photoSheetShows() const;
  // The last picked picture as scaled for the avatar.
  const ui::ImagePtr& scaledAvatar() const { return NewImage; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // A touch on the page ends editing in the nickname panel.
  void touchesBegan(const ui::TouchSet& touches) override;

  // The photo sheet: "拍照" (tag 0), "手机相册选择" (1), "取消" (2).
  void addPersonalInfoCoverView();
  void portraitBtnClick(ui::Button* sender);
  void takePhoto();
  void openLocalAlbum();
  void removePersonalInfoCoverView();

  // The nickname panel.
  void personalNickNameCoverViewMethod();
  void CloseView();
  void nickNameImageViewOfGesture();
  void saveBtnClick();
  void nickNameInput(ui::TextField* field);
  // A nickname the server holds, into the row and the opener's block (the page may be gone).
  static void nicknameShown(const std::weak_ptr<QVPersonalInfoController>& weakSelf, const std::string& name,
                            const NameBlock& block);

  // The picked picture, squared and scaled: written to the avatar file, shown, uploaded.
  void avatarPickedUploadBlock(const ui::ImagePtr& edited, bool fromCamera);
  void portraitSaveBlock(const fnd::Json& reply);

  // The row's value texts, as the rules give them (empty: the row keeps its interface-file text).
  std::string nicknameValue() const;
  std::string sexValue() const;
  // The birthday ("yyyyMMdd") the device keeps, else the account's.
  std::string birthdayValue() const;
  std::string ageValue() const;
  std::string heightValue() const;
  std::string weightValue() const;

  // ui::TableViewDataSource / ui::TableViewDelegate
  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::optional<double> heightForFooterInSection(ui::TableView* tableView, int section) override;
  void willDisplayCell(ui::TableView* tableView, ui::TableViewCell* cell, const ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;

  // svc::ImagePickerDelegate
  void didFinishPickingMedia(svc::ImagePickerController* picker, const svc::ImagePickerInfo& info) override;

  // ui::TextFieldDelegate
  void textFieldDidBeginEditing(ui::TextField& field) override;
  bool textFieldShouldEndEditing(ui::TextField& field) override;
  void textFieldDidEndEditing(ui::TextField& field) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

  static constexpr const char* kInfoPath = "/rest/3.0/user/info/";
  static constexpr double kRowHeight = 49;
  static constexpr double kPanelHeight = 270;
  static constexpr double kKeyboardHeight = 216;

 private:
  NameBlock returnNameBlock;

  // Snapshots of the user defaults, read again whenever the page comes on screen.
  std::string personaluserNameString;
  std::string personalSexString;
  std::string personalAgeString;
  std::string personalHeightString;
  std::string personalWeightString;

  // The photo sheet and the nickname overlay live on the key window while open.
  std::shared_ptr<ui::View> personalInfoCoverView;
  std::shared_ptr<ui::View> nickNameCoverView;
  std::shared_ptr<ui::View> bgView;
  std::shared_ptr<ui::TextField> nickNameTextField;
  // The last scaled avatar.
  ui::ImagePtr NewImage;

  void movePanel(double y);
  void presentPicker(svc::Photos::Source source);
  std::shared_ptr<ui::TableViewCell> makeCell(const ui::IndexPath& ip);
  void fillAvatar(QVAvatarCell& cell);
  std::shared_ptr<QVEditPersonalOthersCell> othersCell(int section, int row);
  // A picture the server did not take gives the row and the avatar file back what they held
  // before it: the server keeps the old portrait.
  void avatarNotSaved(const ui::ImagePtr& picked);
  // The server holds `picked` after all (its reply was lost): the row and the file show it again.
  void avatarSaved(const ui::ImagePtr& picked, const std::string& portrait);
  struct AvatarBefore {
    ui::ImagePtr picked;
    std::optional<std::string> file;  // none: there was no avatar file
    ui::ImagePtr shown;
    std::shared_ptr<void> onItsWay;   // QVServerProfile::pictureOnItsWay()
  };
  std::optional<AvatarBefore> avatarBefore_;

  // The six rows, made once: return blocks write into the cell that was tapped.
  std::map<std::pair<int, int>, std::shared_ptr<ui::TableViewCell>> cells_;
};
