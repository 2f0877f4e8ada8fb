/*
 * Runs the profile-completion page: a table with an avatar row and a nickname row under a header,
 * a photo sheet on the key window, the image picker, and a two-step save. A chosen picture is
 * scaled and written to the avatar file at once but sent nowhere. "保存" checks the nickname and the
 * file, uploads the file, then PUTs the nickname with the upload's "url" as portrait. When the
 * server accepts, the nickname goes into the user defaults and the account, a reward pop-up shows,
 * "perfectInfo" is posted with the name, and the page pops itself after two delays.
 * pictureOnItsWay_ is set when a picture is kept and reset on every failure and on completion.
 */
#include "Mine/QVPerfectInfoController.h"

#include <nlohmann/json.hpp>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Mine/Profile/QVAvatarCell.h"
#include "Mine/Profile/QVAvatarFile.h"
#include "Mine/Profile/QVEditPersonalNickNameCell.h"
#include "Mine/Profile/QVPerfectInfoHeaderView.h"
#include "Mine/Profile/QVPhotoSheet.h"
#include "Mine/Profile/QVProfileMessage.h"
#include "Mine/Profile/QVServerProfile.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "services/Upload.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

// True only when an archived account exists, its user_name is empty, and the user defaults hold no
// "user_name" object. perfectInfoDoneBlock writes that key, so after a successful save the gate
// opens.
bool QVPerfectInfoController::needsProfile() {
  // Nobody signed in has no nickname to complete.
  auto account = QVAccount::accountFromSandBox();
  if (!account || !account->user_name.empty()) return false;
  return !fnd::UserDefaults::standard().objectForKey("user_name");
}

QVPerfectInfoController::QVPerfectInfoController() : ui::TableViewController(ui::TableViewStyle::Plain) {
  setTitle("完善信息");
}

// The photo sheet hangs on the key window, not in this page's view, so it would outlive the page
// unless it is taken off here.
QVPerfectInfoController::~QVPerfectInfoController() {
  if (personalCoverView) personalCoverView->removeFromSuperview();
}

// The cells and header are made once and kept, and cellForRowAtIndexPath hands back these same
// instances, so a typed nickname and a chosen picture survive reloads. The save button calls
// SaveUserInfo through a weak reference.
void QVPerfectInfoController::viewDidLoad() {
  const auto& table = tableView();
  table->setBackgroundColor(QVPalette::kBackground);
  // An empty footer view ends the list after the two rows.
  table->setTableFooterView(std::make_shared<ui::View>());
  std::weak_ptr<QVPerfectInfoController> weakSelf =
      std::static_pointer_cast<QVPerfectInfoController>(shared_from_this());
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
      "保存", ui::BarButtonItemStyle::Plain,
      fnd::weakly(weakSelf, [](const auto& self, ui::BarButtonItem&) { self->SaveUserInfo(); })));
  headerView = QVPerfectInfoHeaderView::creatInfoHeaderView();
  avatarCell = QVAvatarCell::avatarCell();
  nickNameCell = QVEditPersonalNickNameCell::editPersonalNickNameCell();
  for (const std::shared_ptr<ui::TableViewCell>& cell : {std::shared_ptr<ui::TableViewCell>(avatarCell),
                                                         std::shared_ptr<ui::TableViewCell>(nickNameCell)})
    if (cell) cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

// Empty when the cell or its field is gone, which both save checks treat as no nickname.
std::string QVPerfectInfoController::nickname() const {
  if (!nickNameCell) return {};
  auto field = nickNameCell->personalNickname.lock();
  return field ? field->text() : std::string();
}

// MARK: table

int QVPerfectInfoController::numberOfRowsInSection(ui::TableView*, int) { return 2; }

std::shared_ptr<ui::TableViewCell> QVPerfectInfoController::cellForRowAtIndexPath(ui::TableView*,
                                                                                 const ui::IndexPath& ip) {
  // Row 0 is the avatar; any other row gets the nickname cell.
  if (ip.row == 0) return avatarCell;
  return nickNameCell;
}

std::optional<double> QVPerfectInfoController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
  return 48;
}

std::optional<double> QVPerfectInfoController::heightForHeaderInSection(ui::TableView*, int) {
  return QVPerfectInfoHeaderView::kHeight;
}

std::shared_ptr<ui::View> QVPerfectInfoController::viewForHeaderInSection(ui::TableView*, int) { return headerView; }

void QVPerfectInfoController::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  if (tableView) tableView->deselectRowAtIndexPath(ip, false);
  // Only the avatar row opens the photo sheet; a tap on the nickname row just clears the
  // selection.
  if (ip.row == 0) addCoverViewOfPersonalInfo();
}

// MARK: photo sheet

bool QVPerfectInfoController::photoSheetShows() const {
  // The sheet counts as showing only while it exists and is still attached to a superview.
  return personalCoverView && personalCoverView->superview();
}

void QVPerfectInfoController::addCoverViewOfPersonalInfo() {
  auto* window = ui::Application::shared().keyWindow();
  if (!window) return;
  // Removing any sheet first keeps a second tap from stacking two of them on the window.
  removeCoverView();
  std::weak_ptr<QVPerfectInfoController> weakSelf =
      std::static_pointer_cast<QVPerfectInfoController>(shared_from_this());
  // The tags 2, 1 and 0 are the ones portraitBtnClick switches on.
  personalCoverView = QVMakePhotoSheet({2, 1, 0}, fnd::weakly(weakSelf, &QVPerfectInfoController::portraitBtnClick));
  window->addSubview(personalCoverView);
}

void QVPerfectInfoController::removeCoverView() {
  if (personalCoverView) personalCoverView->removeFromSuperview();
}

// The source depends on whether a camera is available. With a camera, tag 2 opens the camera and
// tag 1 the photo library. Without one, both tags open the saved photos album, and any other tag
// closes the sheet and also pops the page.
void QVPerfectInfoController::portraitBtnClick(ui::Button* sender) {
  if (!sender) return;
  using Source = svc::Photos::Source;
  const bool camera = svc::ImagePickerController::isSourceTypeAvailable(Source::Camera);
  switch (sender->tag()) {
    case 2: presentPicker(camera ? Source::Camera : Source::SavedPhotosAlbum); break;
    case 1: presentPicker(camera ? Source::PhotoLibrary : Source::SavedPhotosAlbum); break;
    default:
      removeCoverView();
      if (!camera)
        if (auto nav = navigationController()) nav->popViewController(true);
      break;
  }
}

// Acts only for sheet tag 255. With a camera, index 0 does nothing, 1 opens the camera and any
// other index the library. Without one, index 0 pops the page and then presents the library, and
// any other index opens the saved album.
void QVPerfectInfoController::actionSheetClickedButtonAtIndex(int sheetTag, int buttonIndex) {
  if (sheetTag != 255) return;
  using Source = svc::Photos::Source;
  if (svc::ImagePickerController::isSourceTypeAvailable(Source::Camera)) {
    if (buttonIndex == 0) return;
    presentPicker(buttonIndex == 1 ? Source::Camera : Source::PhotoLibrary);
    return;
  }
  if (buttonIndex == 0) {
    if (auto nav = navigationController()) nav->popViewController(true);
    presentPicker(Source::PhotoLibrary);
    return;
  }
  presentPicker(Source::SavedPhotosAlbum);
}

void QVPerfectInfoController::presentPicker(svc::Photos::Source source) {
  auto picker = std::make_shared<svc::ImagePickerController>();
  picker->setSourceType(source);
  // With editing allowed, the picker can return an edited image, which didFinishPickingMedia
  // prefers.
  picker->setAllowsEditing(true);
  picker->setDelegate(std::static_pointer_cast<QVPerfectInfoController>(shared_from_this()));
  presentViewController(picker, true);
  // The sheet goes only after the picker has been asked to present.
  removeCoverView();
}

void QVPerfectInfoController::didFinishPickingMedia(svc::ImagePickerController* picker,
                                                    const svc::ImagePickerInfo& info) {
  if (!picker) return;
  // Falls back to the original when no edited image came; when both are missing, the dismissal
  // block returns before any change.
  const ui::ImagePtr edited = info.editedImage ? info.editedImage : info.originalImage;
  // Read before dismissal, so that a camera shot can be copied to the album once the picker is
  // gone.
  const bool fromCamera = picker->sourceType() == svc::Photos::Source::Camera;
  std::weak_ptr<QVPerfectInfoController> weakSelf =
      std::static_pointer_cast<QVPerfectInfoController>(shared_from_this());
  picker->dismissViewController(true, fnd::weakly(weakSelf, [edited, fromCamera](const auto& self) {
    if (!edited) return;
    if (fromCamera) svc::saveImageToPhotosAlbum(edited);
    self->NewImage = QVAvatarFile::scaledAvatar(edited);
    if (!self->NewImage) return;
    // Nothing is uploaded before "保存": the file is what the save sends, so a picture the
    // phone could not keep is not shown as chosen.
    self->pictureOnItsWay_ = QVServerProfile::pictureOnItsWay();
    // Failing to write the file clears both the picture and the pending mark, so the cell never
    // shows a picture the save could not send.
    if (!QVAvatarFile::saveImage(self->NewImage, QVAvatarFile::kFileName)) {
      self->NewImage.reset();
      self->pictureOnItsWay_.reset();
      return QVServerProfile::sayNotKept(true, false);
    }
    if (self->avatarCell)
      if (auto icon = self->avatarCell->iconImageView.lock()) icon->setImage(self->NewImage);
  }));
}

// MARK: save

void QVPerfectInfoController::SaveUserInfo() {
  // The field gives up the keyboard before its text is read by the checks below.
  if (nickNameCell)
    if (auto field = nickNameCell->personalNickname.lock()) field->resignFirstResponder();
  // Both checks before any traffic: an empty nickname must never reach the server.
  if (nickname().empty()) {
    QVProfileMessage::show("请填写昵称");
    return;
  }
  // What is checked is the avatar file, not NewImage, so an avatar file already present passes
  // without a new pick.
  if (!QVAvatarFile::exists()) {
    QVProfileMessage::show("请添加头像");
    return;
  }
  // The upload blocks hold the page strongly, so it stays alive until the upload answers.
  auto self = std::static_pointer_cast<QVPerfectInfoController>(shared_from_this());
  auto uploader = QVAvatarFile::makeUploader();
  uploader->setSuccessBlock(
      [self](const svc::UploadResponse&, const fnd::Json& reply) { self->perfectInfoSaveBlock(reply); });
  // A failed upload clears the pending mark and asks for an avatar again. The error's status then
  // goes to the session handler.
  uploader->setFailureBlock([self](const svc::UploadError& error) {
    fnd::log("error -- 上传失败回调 " + error.message);
    self->pictureOnItsWay_.reset();
    QVProfileMessage::show("请添加头像");
    QVHTTPSessionManager::handleSessionStatus(error.status);
  });
  auto account = QVAccount::accountFromSandBox();
  // The file is sent under a key built from the user id, or from 0 when no account is archived.
  uploader->uploadFile(QVAvatarFile::avatarPath(), QVAvatarFile::saveKey(account ? account->user_id : 0));
}

void QVPerfectInfoController::perfectInfoSaveBlock(const fnd::Json& uploadReply) {
  // The field may have been emptied while the picture went up.
  const std::string name = nickname();
  if (name.empty()) {
    QVProfileMessage::show("请填写昵称");
    return;
  }
  // The portrait sent is whatever the upload reply carries under "url".
  const std::string portrait = fnd::textValue(uploadReply, "url");
  const fnd::Json params = {{"token", QVAccount::currentToken()}, {"user_name", name}, {"portrait", portrait}};
  std::weak_ptr<QVPerfectInfoController> weakSelf =
      std::static_pointer_cast<QVPerfectInfoController>(shared_from_this());
  QVHTTPSessionManager::PUTWithPath(
      kMessagePath, params, false, false, true,
      [weakSelf, name, portrait](const net::TaskPtr&, const fnd::Json& reply) {
        auto self = weakSelf.lock();
        if (!QVReplyStatus::succeeded(reply)) {
          if (self) self->pictureOnItsWay_.reset();
          const std::string msg = QVReplyStatus::message(reply);
          QVProfileMessage::show(msg.empty() ? "服务器繁忙" : msg);
          return;
        }
        if (self) self->perfectInfoDoneBlock(name, portrait);
      },
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        if (auto self = weakSelf.lock()) self->pictureOnItsWay_.reset();
      });
}

// The nickname is written to the defaults before the pop-up, so the gate is open as soon as the
// pop-up shows. Whether the defaults and the account kept it decides the extra message.
void QVPerfectInfoController::perfectInfoDoneBlock(const std::string& nickname, const std::string& portrait) {
  auto& defaults = fnd::UserDefaults::standard();
  defaults.setString("user_name", nickname);
  const bool defaultsKept = defaults.synchronize();
  const bool accountKept = QVServerProfile::tookHere(nickname, portrait);
  pictureOnItsWay_.reset();

  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  // A pop-up left from an earlier call is removed so that two never pile up.
  if (popupView) popupView->removeFromSuperview();
  popupView = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  popupView->setIdentifier("perfectInfoPopup");
  popupView->setBackgroundColor(ui::Color::black().withAlpha(0.6));
  // Sized from the screen. On a 375 by 667 screen, the picture sits at (56.25, 160.08) and is
  // 262.5 by 233.45. The label starts 180.09 down inside it, with the same width.
  auto image = std::make_shared<ui::ImageView>(ui::Rect{0.15 * W, 0.24 * H, 0.7 * W, 0.35 * H});
  image->setImage(ui::Image::named("ic_popup "));
  auto label = std::make_shared<ui::Label>(ui::Rect{0, 0.27 * H, 0.7 * W, 40});
  label->setText("完善信息 + 5金币");
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setFont(ui::Font::system(16));
  label->setTextColor(QVPalette::kTextOnFill);
  image->addSubview(label);
  popupView->addSubview(image);
  if (auto* window = ui::Application::shared().keyWindow()) window->addSubview(popupView);
  // Over the pop-up: the server has the nickname, this phone does not.
  if (!defaultsKept || !accountKept) QVServerProfile::sayNotKept(false, true);

  auto self = std::static_pointer_cast<QVPerfectInfoController>(shared_from_this());
  // The Me tab listens for this name and puts "name" into its header.
  fnd::NotificationCenter::defaultCenter().post("perfectInfo", self, {{"name", nickname}});

  // The blocks keep the page until its pop is due.
  fnd::dispatchAfter(kPopupSeconds, [self] {
    if (self->popupView) self->popupView->removeFromSuperview();
    self->popupView.reset();
    fnd::dispatchAfter(kPopDelay, [self] {
      // Only while it is still on top: a user who went back meanwhile keeps the screen they chose.
      auto nav = self->navigationController();
      // Pops only while this page is still the top one.
      if (nav && nav->topViewController() == self) nav->popViewController(true);
    });
  });
}
