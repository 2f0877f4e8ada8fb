/*
 * Runs the profile editor, which has two sections: the avatar and the nickname in the first, and
 * sex, age, height and weight in the second. Row values come from strings read from user defaults
 * at each appearance, falling back to the account archive. Cells are made once per index path and
 * kept in cells_, so later updates find a row by its position. A picked avatar is scaled, written
 * to the avatar file and uploaded; the returned URL is then saved with a PUT, and avatarBefore_
 * holds what to restore if either step fails. The nickname row opens a bottom panel on the key
 * window, and saving it sends the name and reports it through returnNameBlock.
 */
#include "Mine/Profile/QVPersonalInfoController.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVOwnAvatar.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Mine/Profile/QVAvatarCell.h"
#include "Mine/Profile/QVAvatarFile.h"
#include "Mine/Profile/QVEditPersonalNickNameCell.h"
#include "Mine/Profile/QVEditPersonalOthersCell.h"
#include "Mine/Profile/QVPhotoSheet.h"
#include "Mine/Profile/QVProfileMessage.h"
#include "Mine/Profile/QVServerProfile.h"
#include "Mine/QVAgeController.h"
#include "Mine/QVHeightController.h"
#include "Mine/QVSexController.h"
#include "Mine/QVWeightController.h"
#include "foundation/Date.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "services/Upload.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "widgets/ProgressHUD.h"

namespace {

constexpr ui::Color kNicknameFieldFill = ui::Color::hex(0xf0f0f0);  // the nickname editor's field

constexpr const char* kAvatarFailed = "头像上传失败";

// A missing key gives an empty string, which every value method below treats as unset.
std::string defaultText(const char* key) { return fnd::UserDefaults::standard().stringForKey(key).value_or(""); }

// The server's own words for a refusal, else a general one.
std::string refusalText(const fnd::Json& reply, const char* fallback) {
  // An empty server message falls back to the caller's text.
  std::string msg = QVReplyStatus::message(reply);
  return msg.empty() ? fallback : msg;
}

}  // namespace

QVPersonalInfoController::QVPersonalInfoController(ui::TableViewStyle style) : ui::TableViewController(style) {
  setTitle("编辑个人信息");
}

QVPersonalInfoController::~QVPersonalInfoController() {
  // The overlays live on the key window: they go with the page.
  if (personalInfoCoverView) personalInfoCoverView->removeFromSuperview();
  if (nickNameCoverView) nickNameCoverView->removeFromSuperview();
}

void QVPersonalInfoController::viewDidLoad() {
  const auto& table = tableView();
  table->setBackgroundColor(QVPalette::kBackground);
  table->setRowHeight(kRowHeight);
  table->registerNib("avatarID", "QVAvatarCell");
  table->registerNib("OthersID", "QVEditPersonalOthersCell");
  table->registerNib("NickNameID", "QVEditPersonalNickNameCell");
}

void QVPersonalInfoController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
  // Read at every appearance. An empty string means unset, and the matching value method then asks
  // the account archive.
  personaluserNameString = defaultText("user_name");
  personalSexString = defaultText("sex");
  personalAgeString = defaultText("age");
  personalHeightString = defaultText("height");
  personalWeightString = defaultText("weight");
}

void QVPersonalInfoController::touchesBegan(const ui::TouchSet& touches) {
  // A touch outside the nickname field ends its editing, which lowers the panel through the
  // delegate methods.
  if (nickNameTextField) nickNameTextField->endEditing(true);
  ui::TableViewController::touchesBegan(touches);
}

// MARK: row values

std::string QVPersonalInfoController::nicknameValue() const {
  // The defaults' name wins; without one the archived account's name is used, and without an
  // account the result is empty.
  if (!personaluserNameString.empty()) return personaluserNameString;
  auto account = QVAccount::accountFromSandBox();
  return account ? account->user_name : std::string();
}

std::string QVPersonalInfoController::sexValue() const {
  // The device's choice first: the account archive keeps the sex of the sign-in.
  std::string code = personalSexString;
  // Anything other than "1" or "0" in defaults, empty included, falls back to the archive's code.
  // A code that is neither of those from either source shows "请填写".
  if (code != "1" && code != "0") {
    auto account = QVAccount::accountFromSandBox();
    code = account ? account->sex : std::string();
  }
  if (code == "1") return "男";
  if (code == "0") return "女";
  return "请填写";
}

namespace {

// "%d岁": the birthdays ("yyyyMMdd") passed by today in Shanghai. As numbers, yyyyMMdd dates differ
// by 10000 a whole year, so a 29 February birthday comes round on 1 March in other years. Empty
// for a text that is no such date ("-1": none given).
std::string ageText(const std::string& birthday) {
  // Exactly eight digits only: "-1", an empty text or a formatted date gives an empty text.
  if (birthday.size() != 8 || birthday.find_first_not_of("0123456789") != std::string::npos) return {};
  const long today = std::atol(fnd::formatDate(fnd::now(), "yyyyMMdd", "Asia/Shanghai").c_str());
  // The month and day form the low four digits, so the difference reaches the next multiple of
  // 10000 only once the birthday has come round this year. For example, a today ending in 0315
  // against a birthday ending in 0401 leaves the year count one short.
  return std::to_string((today - std::atol(birthday.c_str())) / 10000) + "岁";
}

}  // namespace

std::string QVPersonalInfoController::birthdayValue() const {
  // The "age" default holds the birthday text itself, not a number of years; ageText turns that
  // text into years.
  if (!personalAgeString.empty()) return personalAgeString;
  auto account = QVAccount::accountFromSandBox();
  return account ? account->birthday : std::string();
}

std::string QVPersonalInfoController::ageValue() const { return ageText(birthdayValue()); }

std::string QVPersonalInfoController::heightValue() const {
  // The unit is added even when neither source has a value, so the row then reads just "cm".
  if (!personalHeightString.empty()) return personalHeightString + "cm";
  auto account = QVAccount::accountFromSandBox();
  return (account ? account->height : std::string()) + "cm";
}

std::string QVPersonalInfoController::weightValue() const {
  if (!personalWeightString.empty()) return personalWeightString + "kg";
  auto account = QVAccount::accountFromSandBox();
  return (account ? account->weight : std::string()) + "kg";
}

// MARK: table

int QVPersonalInfoController::numberOfSectionsInTableView(ui::TableView*) { return 2; }

// Section 0: avatar and nickname. Section 1: sex, age, height, weight.
int QVPersonalInfoController::numberOfRowsInSection(ui::TableView*, int section) { return section == 0 ? 2 : 4; }

std::shared_ptr<ui::TableViewCell> QVPersonalInfoController::cellForRowAtIndexPath(ui::TableView*,
                                                                                  const ui::IndexPath& ip) {
  // operator[] inserts an empty slot first, so the first request for an index path makes its cell.
  // Every later request returns that same cell for the life of the page.
  auto& cell = cells_[{ip.section, ip.row}];
  if (!cell) cell = makeCell(ip);
  return cell;
}

std::shared_ptr<ui::TableViewCell> QVPersonalInfoController::makeCell(const ui::IndexPath& ip) {
  if (ip.section == 0 && ip.row == 0) {
    auto cell = QVAvatarCell::avatarCell();
    // A nib that fails to load gives null, and the slot stays empty to be tried again on the next
    // request.
    if (!cell) return nullptr;
    cell->setReuseIdentifier("avatarID");
    fillAvatar(*cell);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
  }
  auto cell = QVEditPersonalOthersCell::editPersionOthersCell();
  if (!cell) return nullptr;
  cell->setReuseIdentifier("OthersID");
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto title = cell->nickNameLabel.lock();
  auto info = cell->infoLabel.lock();
  // Without both outlets the cell keeps its interface file's texts.
  if (!title || !info) return cell;
  if (ip.section == 0) {
    // With no name, the title is set and the value keeps its default "请填写". With a name, only the
    // value is set and the title keeps the file's "昵称".
    const std::string name = nicknameValue();
    if (name.empty())
      title->setText("昵称");
    else
      info->setText(name);
    return cell;
  }
  static const char* const kTitles[4] = {"性别", "年龄", "身高", "体重"};
  // & 3 keeps the index inside the four titles whatever row is asked for.
  title->setText(kTitles[ip.row & 3]);
  switch (ip.row) {
    case 0: info->setText(sexValue()); break;
    case 1: info->setText(ageValue()); break;
    case 2: info->setText(heightValue()); break;
    default: info->setText(weightValue()); break;
  }
  return cell;
}

void QVPersonalInfoController::fillAvatar(QVAvatarCell& cell) {
  auto icon = cell.iconImageView.lock();
  if (!icon) return;
  // The avatar file's picture comes first. Otherwise the server portrait is loaded from the image
  // host with the "!portrait" suffix, with the bundled default image passed along.
  if (auto kept = QVOwnAvatar::picture()) {
    icon->setImage(kept);
    return;
  }
  net::setImageWithURL(icon, net::imageHost() + QVOwnAvatar::portrait() + "!portrait",
                       ui::Image::named("ic_circle_default avatar"));
}

std::optional<double> QVPersonalInfoController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
  return kRowHeight;
}

std::optional<double> QVPersonalInfoController::heightForHeaderInSection(ui::TableView*, int section) {
  // 10 points above the avatar section, 23 above the details section.
  return section == 0 ? 10 : 23;
}

std::optional<double> QVPersonalInfoController::heightForFooterInSection(ui::TableView*, int) { return 0; }

void QVPersonalInfoController::willDisplayCell(ui::TableView*, ui::TableViewCell* cell, const ui::IndexPath&) {
  // A zero inset makes separators run edge to edge.
  if (cell) cell->setSeparatorInset({0, 0, 0, 0});
}

std::shared_ptr<QVEditPersonalOthersCell> QVPersonalInfoController::othersCell(int section, int row) {
  auto found = cells_.find({section, row});
  // Null when that row has not been made yet or is not an others cell.
  return found == cells_.end() ? nullptr : std::dynamic_pointer_cast<QVEditPersonalOthersCell>(found->second);
}

void QVPersonalInfoController::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  if (tableView) tableView->deselectRowAtIndexPath(ip, false);
  if (ip.section == 0) {
    if (ip.row == 0)
      addPersonalInfoCoverView();
    else
      personalNickNameCoverViewMethod();
    return;
  }
  auto nav = navigationController();
  if (!nav) return;
  // Held weakly so a pushed page's callback does not keep the row alive.
  std::weak_ptr<QVEditPersonalOthersCell> weakCell = othersCell(ip.section, ip.row);
  auto weakSelf = std::weak_ptr<QVPersonalInfoController>(
      std::static_pointer_cast<QVPersonalInfoController>(shared_from_this()));
  // setValue(text) writes the text into the row's value label; the row itself is passed in by
  // weakly.
  auto setValue = fnd::weakly(weakCell, [](const auto& cell, const std::string& text) {
    if (auto info = cell->infoLabel.lock()) info->setText(text);
  });
  switch (ip.row) {
    case 0: {
      auto page = std::make_shared<QVSexController>();
      page->setFrom(1);
      page->returnString([setValue, weakSelf](const std::string& text) {
        setValue(text);
        if (auto self = weakSelf.lock()) self->personalSexString = text;
      });
      nav->pushViewController(page, true);
      break;
    }
    case 1: {
      auto page = std::make_shared<QVAgeController>();
      page->setAgeFrom(1);
      page->setMyAgeString(birthdayValue());
      page->returnAgeSting([setValue, weakSelf](const std::string& text) {
        // An empty reply leaves the row as it was but still empties personalAgeString, so
        // birthdayValue then falls back to the account.
        if (!text.empty()) setValue(ageText(text));
        if (auto self = weakSelf.lock()) self->personalAgeString = text;
      });
      nav->pushViewController(page, true);
      break;
    }
    case 2: {
      auto page = std::make_shared<QVHeightController>();
      page->setHeightFrom(1);
      // Only the row changes here; personalHeightString keeps the value read at the last
      // appearance.
      page->returnHeightString([setValue](const std::string& text) { setValue(text + "cm"); });
      nav->pushViewController(page, true);
      break;
    }
    default: {
      auto page = std::make_shared<QVWeightController>();
      page->setWeightFrom(1);
      // Like height: the row shows the new weight, and personalWeightString is not touched.
      page->returnWeightString([setValue](const std::string& text) { setValue(text + "kg"); });
      nav->pushViewController(page, true);
      break;
    }
  }
}

// MARK: photo sheet and avatar

bool QVPersonalInfoController::photoSheetShows() const {
  // The sheet counts as shown only while it is attached; the object itself is kept after removal.
  return personalInfoCoverView && personalInfoCoverView->superview();
}

void QVPersonalInfoController::addPersonalInfoCoverView() {
  auto* window = ui::Application::shared().keyWindow();
  if (!window) return;
  // Any earlier sheet is taken off first, so only one covers the window.
  if (personalInfoCoverView) personalInfoCoverView->removeFromSuperview();
  std::weak_ptr<QVPersonalInfoController> weakSelf =
      std::static_pointer_cast<QVPersonalInfoController>(shared_from_this());
  personalInfoCoverView =
      QVMakePhotoSheet({0, 1, 2}, fnd::weakly(weakSelf, &QVPersonalInfoController::portraitBtnClick));
  window->addSubview(personalInfoCoverView);
}

void QVPersonalInfoController::removePersonalInfoCoverView() {
  if (personalInfoCoverView) personalInfoCoverView->removeFromSuperview();
}

void QVPersonalInfoController::portraitBtnClick(ui::Button* sender) {
  if (!sender) return;
  switch (sender->tag()) {
    case 0: takePhoto(); break;
    case 1: openLocalAlbum(); break;
    // Tag 2, and any other tag, just closes the sheet.
    default: removePersonalInfoCoverView(); break;
  }
}

void QVPersonalInfoController::takePhoto() {
  // Without a camera the sheet stays for the album.
  if (!svc::ImagePickerController::isSourceTypeAvailable(svc::Photos::Source::Camera)) return;
  presentPicker(svc::Photos::Source::Camera);
}

void QVPersonalInfoController::openLocalAlbum() { presentPicker(svc::Photos::Source::PhotoLibrary); }

void QVPersonalInfoController::presentPicker(svc::Photos::Source source) {
  auto picker = std::make_shared<svc::ImagePickerController>();
  picker->setSourceType(source);
  picker->setAllowsEditing(true);
  // The page is the delegate, so the picked media arrives in didFinishPickingMedia.
  picker->setDelegate(std::static_pointer_cast<QVPersonalInfoController>(shared_from_this()));
  presentViewController(picker, true);
  // The sheet is removed only after the picker has been presented over the page.
  removePersonalInfoCoverView();
}

void QVPersonalInfoController::didFinishPickingMedia(svc::ImagePickerController* picker,
                                                     const svc::ImagePickerInfo& info) {
  if (!picker) return;
  // The edited crop when the picker returned one, else the original picture.
  const ui::ImagePtr edited = info.editedImage ? info.editedImage : info.originalImage;
  const bool fromCamera = picker->sourceType() == svc::Photos::Source::Camera;
  std::weak_ptr<QVPersonalInfoController> weakSelf =
      std::static_pointer_cast<QVPersonalInfoController>(shared_from_this());
  // The upload starts only after the picker has finished dismissing, and only if the page still
  // exists then.
  picker->dismissViewController(true, fnd::weakly(weakSelf, [edited, fromCamera](const auto& self) {
    self->avatarPickedUploadBlock(edited, fromCamera);
  }));
}

void QVPersonalInfoController::avatarPickedUploadBlock(const ui::ImagePtr& edited, bool fromCamera) {
  if (!edited) return;
  // A camera shot is also kept in the photo album before it is scaled.
  if (fromCamera) svc::saveImageToPhotosAlbum(edited);
  NewImage = QVAvatarFile::scaledAvatar(edited);
  if (!NewImage) return;

  // The upload and the portrait save outlive the page: the blocks keep it until they have run.
  auto self = std::static_pointer_cast<QVPersonalInfoController>(shared_from_this());
  auto uploader = QVAvatarFile::makeUploader();
  const ui::ImagePtr picked = NewImage;
  uploader->setSuccessBlock(
      [self](const svc::UploadResponse&, const fnd::Json& reply) { self->portraitSaveBlock(reply); });
  uploader->setFailureBlock([self, picked](const svc::UploadError& error) {
    fnd::log("error -- 上传失败回调 " + error.message);
    self->avatarNotSaved(picked);
    // Signed out: the API client's own alert says so, and nothing may cover it.
    if (!QVReplyStatus::isForcedLogout(fnd::Json{{"status", error.status}})) QVProfileMessage::show(kAvatarFailed);
    QVHTTPSessionManager::handleSessionStatus(error.status);
  });
  auto account = QVAccount::accountFromSandBox();
  // Without an account the key is built for user id 0.
  const std::string key = QVAvatarFile::saveKey(account ? account->user_id : 0);
  auto cell = std::dynamic_pointer_cast<QVAvatarCell>(cells_[{0, 0}]);
  auto icon = cell ? cell->iconImageView.lock() : nullptr;
  // Snapshot for avatarNotSaved: the picked picture, used as this pick's identity; the avatar
  // file's earlier bytes; and the image the row showed before.
  avatarBefore_ = AvatarBefore{picked, fnd::readFile(QVAvatarFile::avatarPath()), icon ? icon->image() : nullptr,
                               QVServerProfile::pictureOnItsWay()};
  // The file is written before the upload starts, so the own pages show the new picture at once.
  if (!QVAvatarFile::saveImage(NewImage, QVAvatarFile::kFileName)) {
    // The older picture must not stand in for the one the server is about to hold: without a
    // file the own pages show the server's portrait.
    QVOwnAvatar::discard();
    QVServerProfile::sayNotKept(true, false);
  }
  const std::vector<std::uint8_t> png = NewImage->pngData();
  // The PNG bytes travel as a string under the time-based key.
  uploader->upload(std::string(png.begin(), png.end()), key);

  // The row shows the new picture before the server has confirmed it.
  if (icon) icon->setImage(NewImage);
}

void QVPersonalInfoController::portraitSaveBlock(const fnd::Json& reply) {
  // The portrait sent is the "url" the upload service returned.
  const fnd::Json params = {{"token", QVAccount::currentToken()}, {"portrait", fnd::textValue(reply, "url")}};
  auto self = std::static_pointer_cast<QVPersonalInfoController>(shared_from_this());
  // Null when avatarBefore_ is empty, for instance after a later pick's failure has already
  // restored it.
  const ui::ImagePtr picked = avatarBefore_ ? avatarBefore_->picked : nullptr;
  QVHTTPSessionManager::PUTWithPath(
      kInfoPath, params, false, false, true,
      [self, picked, portrait = params["portrait"].get<std::string>()](const net::TaskPtr&, const fnd::Json& answer) {
        if (QVReplyStatus::succeeded(answer)) {
          // The account names the picture the file holds; an account the home cannot keep is
          // said by the me tab's next read, which tries again.
          QVServerProfile::tookHere(std::nullopt, portrait);
          // Only this pick's snapshot is cleared; a later pick's snapshot stays for its own
          // outcome.
          if (self->avatarBefore_ && self->avatarBefore_->picked == picked) self->avatarBefore_.reset();
          return;
        }
        // A refusal restores the earlier file and row. A forced sign-out shows no message, so the
        // sign-out alert stays uncovered.
        self->avatarNotSaved(picked);
        if (!QVReplyStatus::isForcedLogout(answer)) QVProfileMessage::show(refusalText(answer, kAvatarFailed));
      },
      [self, picked, portrait = params["portrait"].get<std::string>()](const net::TaskPtr&, const net::Error&) {
        self->avatarNotSaved(picked);
        QVProfileMessage::show(kAvatarFailed);
        // The server may have taken the picture before the reply was lost.
        QVServerProfile::read([self, picked, portrait](const QVServerProfile& profile) {
          // Acts only when the server now holds exactly the URL this upload produced.
          if (portrait.empty() || profile.portrait != portrait) return;
          // A later pick owns the row and the file.
          if (self->avatarBefore_ || self->NewImage) return;
          self->avatarSaved(picked, portrait);
        });
      });
}

// Adopts a picture the server turned out to hold: it becomes NewImage, and with an account it is
// recorded as the portrait and rewritten to the file. Without an account only the row changes.
void QVPersonalInfoController::avatarSaved(const ui::ImagePtr& picked, const std::string& portrait) {
  NewImage = picked;
  if (QVAccount::accountFromSandBox()) {
    QVServerProfile::tookHere(std::nullopt, portrait);
    if (!QVAvatarFile::saveImage(picked, QVAvatarFile::kFileName)) {
      // If the file cannot be rewritten, it is discarded for this portrait, and the loss is
      // reported.
      QVOwnAvatar::discard(portrait);
      QVServerProfile::sayNotKept(true, false);
    }
  }
  if (auto cell = std::dynamic_pointer_cast<QVAvatarCell>(cells_[{0, 0}]))
    if (auto icon = cell->iconImageView.lock()) icon->setImage(picked);
}

void QVPersonalInfoController::avatarNotSaved(const ui::ImagePtr& picked) {
  // A later pick owns the row and the file now.
  if (!avatarBefore_ || avatarBefore_->picked != picked) return;
  AvatarBefore before = std::move(*avatarBefore_);
  avatarBefore_.reset();
  // A forced sign-out has taken the file away with the account: it stays away.
  if (QVAccount::accountFromSandBox()) {
    // Earlier bytes are written back. When there was no earlier file, the new file is discarded,
    // so the own pages show the server's portrait.
    if (before.file && fnd::writeFileAtomically(QVAvatarFile::avatarPath(), *before.file))
      QVOwnAvatar::written();
    else if (!before.file)
      QVOwnAvatar::discard();
  }
  // NewImage is cleared only if it is still this pick's picture.
  if (NewImage == picked) NewImage.reset();
  if (auto cell = std::dynamic_pointer_cast<QVAvatarCell>(cells_[{0, 0}]))
    if (auto icon = cell->iconImageView.lock()) icon->setImage(before.shown);
}

// MARK: nickname panel

void QVPersonalInfoController::personalNickNameCoverViewMethod() {
  auto* window = ui::Application::shared().keyWindow();
  if (!window) return;
  const ui::Size screen = ui::Application::screenSize();
  // The panel is laid out in screen coordinates, since it lives on the key window and not in the
  // table.
  const double W = screen.width, H = screen.height;
  std::weak_ptr<QVPersonalInfoController> weakSelf =
      std::static_pointer_cast<QVPersonalInfoController>(shared_from_this());

  // One nickname panel at a time: an earlier one is taken off.
  if (nickNameCoverView) nickNameCoverView->removeFromSuperview();
  nickNameCoverView = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  nickNameCoverView->setIdentifier("nickNameCoverView");
  nickNameCoverView->setBackgroundColor(ui::Color::black().withAlpha(0.6));

  // Starts at the bottom of the screen. The delegate methods move it up for the keyboard and back
  // down afterwards.
  bgView = std::make_shared<ui::View>(ui::Rect{0, H - kPanelHeight, W, kPanelHeight});
  bgView->setIdentifier("bgView");
  bgView->setBackgroundColor(ui::Color::clear());
  nickNameCoverView->addSubview(bgView);

  auto picture = std::make_shared<ui::ImageView>(ui::Rect{0, 10, W, 215});
  picture->setImage(ui::Image::named("img_shenqingduihuan"));
  picture->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  // A tap on the picture ends editing, which lowers the panel.
  tap->addAction(fnd::weakly(weakSelf, [](const auto& self, ui::GestureRecognizer&) {
    self->nickNameImageViewOfGesture();
  }));
  picture->addGestureRecognizer(tap);
  bgView->addSubview(picture);

  auto close = std::make_shared<ui::Button>(ui::Rect{W - 40, 0, 20, 20});
  close->setIdentifier("closeNickNameBtn");
  close->setImage(ui::Image::named("ic_share_cancel"));
  close->addAction(
      fnd::weakly(weakSelf, [](const auto& self, ui::Control&) { self->CloseView(); }),
      ui::ControlEvents::TouchUpInside);
  bgView->addSubview(close);

  auto label = std::make_shared<ui::Label>(ui::Rect{W / 2 - 17, 40, 34, 15});
  label->setText("昵称");
  label->setFont(ui::Font::system(14));
  picture->addSubview(label);

  auto field = std::make_shared<ui::TextField>(ui::Rect{(W - 267) / 2, 102, 267, 50});
  field->setIdentifier("nickNameTextField");
  field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
  field->setFont(ui::Font::system(14));
  field->setBackgroundColor(kNicknameFieldFill);
  // The page is the delegate, so beginning and ending editing move the panel.
  field->setDelegate(std::static_pointer_cast<QVPersonalInfoController>(shared_from_this()));
  if (auto row = othersCell(0, 1))
    if (auto info = row->infoLabel.lock()) field->setPlaceholder(info->text());
  // Trims on every change, in the same way as the completion page's nickname row.
  field->addTarget(this, &QVPersonalInfoController::nickNameInput, ui::ControlEvents::EditingChanged);
  QVEditPersonalNickNameCell::limitField(*field);
  picture->addSubview(field);
  // Kept so touches, the close button and saving can end editing and read the text.
  nickNameTextField = field;

  auto save = std::make_shared<ui::Button>(ui::Rect{0, 215, W, 55});
  save->setIdentifier("nickNameSaveBtn");
  save->setBackgroundColor(QVPalette::kAccent);
  save->setTitle("保存");
  save->addAction(
      fnd::weakly(weakSelf, [](const auto& self, ui::Control&) { self->saveBtnClick(); }),
      ui::ControlEvents::TouchUpInside);
  bgView->addSubview(save);

  window->addSubview(nickNameCoverView);
  // The keyboard opens at once; beginning to edit lifts the panel.
  field->becomeFirstResponder();
}

void QVPersonalInfoController::CloseView() {
  if (nickNameTextField) nickNameTextField->resignFirstResponder();
  if (nickNameCoverView) nickNameCoverView->removeFromSuperview();
}

void QVPersonalInfoController::nickNameImageViewOfGesture() {
  if (nickNameTextField) nickNameTextField->endEditing(true);
}

void QVPersonalInfoController::nickNameInput(ui::TextField* field) {
  if (field) QVEditPersonalNickNameCell::cutField(*field);
}

void QVPersonalInfoController::movePanel(double y) {
  if (!bgView) return;
  auto panel = bgView;
  ui::animate(0.3, [panel, y] {
    ui::Rect frame = panel->frame();
    frame.origin.y = y;
    panel->setFrame(frame);
  });
}

void QVPersonalInfoController::textFieldDidBeginEditing(ui::TextField&) {
  const double H = ui::Application::screenSize().height;
  // kKeyboardHeight is a fixed value, not read from the system. On a screen too short for the
  // panel plus the keyboard, y is not above 0 and the panel stays where it is.
  const double y = std::trunc(H - kPanelHeight - kKeyboardHeight);
  if (y > 0) movePanel(y);
}

bool QVPersonalInfoController::textFieldShouldEndEditing(ui::TextField&) {
  // Returns the panel to its resting place at the bottom. The same move follows in
  // textFieldDidEndEditing.
  movePanel(ui::Application::screenSize().height - kPanelHeight);
  return true;
}

void QVPersonalInfoController::textFieldDidEndEditing(ui::TextField&) {
  movePanel(ui::Application::screenSize().height - kPanelHeight);
}

bool QVPersonalInfoController::textFieldShouldReturn(ui::TextField& field) {
  // Return closes the keyboard; saving happens only through the save button.
  field.resignFirstResponder();
  return true;
}

void QVPersonalInfoController::saveBtnClick() {
  // The text as typed; only an empty text is stopped here.
  const std::string name = nickNameTextField ? nickNameTextField->text() : std::string();
  // An empty nickname would open the profile gate for good: it never reaches the server.
  if (name.empty()) {
    QVProfileMessage::show("请填写昵称");
    return;
  }
  if (nickNameTextField) nickNameTextField->resignFirstResponder();
  // The panel closes before the request, so the server's answer shows over the page.
  if (nickNameCoverView) nickNameCoverView->removeFromSuperview();
  std::weak_ptr<QVPersonalInfoController> weakSelf =
      std::static_pointer_cast<QVPersonalInfoController>(shared_from_this());
  // The me tab hears of the name even when this page has gone by the time the server answers.
  NameBlock block = returnNameBlock;
  QVHTTPSessionManager::PUTWithPath(
      kInfoPath, {{"token", QVAccount::currentToken()}, {"user_name", name}}, false, false, true,
      [weakSelf, name, block](const net::TaskPtr&, const fnd::Json& reply) {
        if (!QVReplyStatus::succeeded(reply)) {
          QVProfileMessage::show(refusalText(reply, "服务器繁忙"));
          return;
        }
        auto& defaults = fnd::UserDefaults::standard();
        // The name goes to the same "user_name" default that viewWillAppear reads.
        defaults.setString("user_name", name);
        // The server holds the name, so the rows show it; the phone not keeping it is said.
        const bool defaultsKept = defaults.synchronize();
        // Reports a failure to keep the name either in the server profile record or in defaults;
        // the rows are updated either way.
        if (!QVServerProfile::tookHere(name, std::nullopt) || !defaultsKept)
          QVServerProfile::sayNotKept(false, true);
        nicknameShown(weakSelf, name, block);
      },
      [weakSelf, block](const net::TaskPtr&, const net::Error&) {
        QVProfileMessage::show("网络不给力");
        // The server may have taken the name before the reply was lost: the rows show what it holds.
        QVServerProfile::read([weakSelf, block](const QVServerProfile& profile) {
          // An empty name on the server changes nothing.
          if (!profile.user_name.empty()) nicknameShown(weakSelf, profile.user_name, block);
        });
      });
}

void QVPersonalInfoController::nicknameShown(const std::weak_ptr<QVPersonalInfoController>& weakSelf,
                                             const std::string& name, const NameBlock& block) {
  // If the page is gone, only the block hears the name.
  if (auto self = weakSelf.lock()) {
    self->personaluserNameString = name;
    if (auto row = self->othersCell(0, 1))
      if (auto info = row->infoLabel.lock()) info->setText(name);
  }
  if (block) block(name);
}
