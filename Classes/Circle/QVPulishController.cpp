#include "QVPulishController.h"

#include <nlohmann/json.hpp>

#include "QVAccount.h"
#include "QVCategory.h"
#include "QVHTTPSessionManager.h"
#include "UIColorExtension.h"
#include "UIImageTLCategory.h"
#include "foundation/Date.h"
#include "foundation/Log.h"
#include "services/Upload.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TextField.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

namespace {

constexpr const char* kBucket = "flhzyi";
constexpr const char* kFormSecret = "Qw8rVm2kZt6Hx1Pn/Lc9Ej4sDy0=";

}  // namespace

QVPulishController::QVPulishController()
    : ti_(std::make_unique<fnd::Json>(fnd::Json::array())),
      selectedPhotos_(std::make_shared<std::vector<ui::ImagePtr>>()) {
  setTitle("发动态");
}
QVPulishController::~QVPulishController() = default;

void QVPulishController::setTi(const fnd::Json& ti) { *ti_ = ti; }
const fnd::Json& QVPulishController::ti() const { return *ti_; }

void QVPulishController::setSelectedPhotos(QVPhotoList photos) {
  selectedPhotos_ = photos ? std::move(photos) : std::make_shared<std::vector<ui::ImagePtr>>();
}

void QVPulishController::setSelectedPhotos(std::vector<ui::ImagePtr> photos) {
  selectedPhotos_ = std::make_shared<std::vector<ui::ImagePtr>>(std::move(photos));
}

std::string QVPulishController::tagText(const fnd::Json& ti) {
  std::string text;
  if (!ti.is_array()) return text;
  for (const auto& record : ti) text += "#" + fnd::textValue(record, "tn") + " - " + fnd::textValue(record, "tgd");
  return text;
}

std::string QVPulishController::getSaveKeyWith(int64_t userID, double date) {
  const std::string uid = std::to_string(userID);
  return "/u/" + QVCategory::md5WithType(uid, 0).substr(0, 2) + "/" + uid + "/m/" + fnd::formatDate(date, "yyyyMM") +
         "/" + fnd::formatDate(date, "yyyyMMddHHmmssSSS") + ".png";
}

void QVPulishController::viewDidLoad() {
  const auto& root = view();
  root->setBackgroundColor(UIColorExtension::getColor("eeeeee"));
  const double W = root->bounds().width();

  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle("发布", ui::BarButtonItemStyle::Plain, [weakSelf](auto&) {
    if (auto self = weakSelf.lock()) self->publishDynamic();
  }));

  auto box = std::make_shared<ui::View>(ui::Rect{0, 74, W, 110});
  box->setBackgroundColor(ui::Color::white());
  root->addSubview(box);
  textView = std::make_shared<ui::TextField>(ui::Rect{12, 8, W - 24, 60});
  textView->setIdentifier("textView");
  textView->setPlaceholder("记录改变的点滴、感悟，Bexo陪你一起努力 ~");
  textView->setFont(ui::Font::system(15));
  box->addSubview(textView);

  // The task tag line, as the post will carry it.
  auto tagLabel = std::make_shared<ui::Label>(ui::Rect{12, 78, W - 24, 20});
  tagLabel->setIdentifier("userTaskInfolabel");
  tagLabel->setFont(ui::Font::system(14));
  tagLabel->setTextColor(UIColorExtension::getColor("7c59c4"));
  tagLabel->setText(tagText(*ti_));
  box->addSubview(tagLabel);

  // The pictures, four to a row.
  const double side = (W - 30) / 4 - 10;
  const auto& photos = *selectedPhotos_;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    auto photo = std::make_shared<ui::ImageView>(
        ui::Rect{17 + double(i % 4) * (side + 10), 197 + double(i / 4) * (side + 10), side, side});
    photo->setImage(photos[i]);
    photo->setContentMode(ui::ContentMode::ScaleAspectFill);
    photo->setClipsToBounds(true);
    photo->setIdentifier("selectedPhoto");
    root->addSubview(photo);
  }
}

void QVPulishController::publishDynamic() {
  if (textView) textView->resignFirstResponder();
  const auto& photos = *selectedPhotos_;
  if (photos.empty()) {
    publishImage();
    return;
  }
  ui::GifIndicator::show();
  std::vector<std::string> compressArray;
  for (const auto& photo : photos) {
    auto scaled = UIImageTLCategory::scaleImageToMaxWidthOrHeight(photo, 1080);
    if (!scaled) continue;
    const auto jpeg = scaled->jpegData(0.5);
    compressArray.emplace_back(jpeg.begin(), jpeg.end());
  }
  urlStrMArr_.clear();
  expectedUploads_ = compressArray.size();
  if (expectedUploads_ == 0) {
    ui::GifIndicator::dismiss();
    publishImage();
    return;
  }

  svc::UploadConfig::setBucket(kBucket);
  svc::UploadConfig::setFormSecret(kFormSecret);
  uploader_ = svc::Uploader::create();
  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  uploader_->setSuccessBlock([weakSelf](const svc::UploadResponse&, const fnd::Json& reply) {
    if (auto self = weakSelf.lock()) self->photoUploaded(reply);
  });
  // A failed upload leaves the page waiting, its indicator up; the post is not sent.
  uploader_->setFailureBlock([](const svc::UploadError& error) { fnd::log("error -- 上传失败回调 " + error.message); });
  auto account = QVAccount::accountFromSandBox();
  const int64_t userID = account ? account->user_id : 0;
  for (std::size_t i = 0; i < compressArray.size(); ++i) {
    // Keys of one post must differ even when built within one millisecond.
    uploader_->upload(std::move(compressArray[i]), getSaveKeyWith(userID, fnd::now() + double(i) / 1000));
  }
}

void QVPulishController::photoUploaded(const fnd::Json& reply) {
  urlStrMArr_.push_back(fnd::textValue(reply, "url"));
  if (urlStrMArr_.size() == expectedUploads_) publishImage();
}

void QVPulishController::publishImage() {
  const std::string message = textView ? textView->text() : std::string();
  if (message.empty() && urlStrMArr_.empty()) {
    ui::ProgressHUD::showInfo("发布内容不能为空！", ui::ProgressHUDMaskType::Black);
    return;
  }
  std::string images;
  for (const auto& url : urlStrMArr_) images += (images.empty() ? "" : ",") + url;
  fnd::Json params = {{"token", QVAccount::currentToken()},
                      {"circle_id", circle_id_},
                      {"task_info", QVCategory::objectTojsonString(ti_->is_array() ? *ti_ : fnd::Json::array())
                                        .value_or("[]")},
                      {"message", message},
                      {"images", images}};
  if (publishFrom_ == 0) params["from"] = "1";
  ui::GifIndicator::dismiss();

  std::weak_ptr<QVPulishController> weakSelf = std::static_pointer_cast<QVPulishController>(shared_from_this());
  QVHTTPSessionManager::POSTWithPath(
      kMessagePath, params, true, true, true,
      [weakSelf](const net::TaskPtr&, const fnd::Json& reply) {
        const fnd::Json* status = fnd::member(reply, "status");
        if (auto self = weakSelf.lock()) self->finish(status && fnd::intValue(*status) == 0);
      },
      [weakSelf](const net::TaskPtr&, const net::Error&) {
        if (auto self = weakSelf.lock()) self->finish(false);
      });
}

void QVPulishController::finish(bool published) {
  ui::GifIndicator::dismiss();
  if (published) {
    if (detailVCBlock_) detailVCBlock_();
    ui::ProgressHUD::showSuccess("发布成功", ui::ProgressHUDMaskType::Black);
  } else {
    ui::ProgressHUD::showError("发布失败", ui::ProgressHUDMaskType::Black);
  }
  if (auto nav = navigationController()) nav->popViewController(true);
}
