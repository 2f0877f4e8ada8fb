#include "QVPulishController.h"

#include <nlohmann/json.hpp>

#include "UIColorExtension.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

QVPulishController::QVPulishController() : ti_(std::make_unique<fnd::Json>(fnd::Json::array())) { setTitle("发布"); }
QVPulishController::~QVPulishController() = default;

void QVPulishController::setTi(const fnd::Json& ti) { *ti_ = ti; }
const fnd::Json& QVPulishController::ti() const { return *ti_; }

void QVPulishController::viewDidLoad() {
  const auto& root = view();
  root->setBackgroundColor(ui::Color::white());
  const double W = root->bounds().width();

  // The task tag line, as the post will carry it.
  std::string tag;
  if (ti_->is_array() && !ti_->empty()) tag = fnd::textValue((*ti_)[0], "tn");
  auto tagLabel = std::make_shared<ui::Label>(ui::Rect{15, 80, W - 30, 20});
  tagLabel->setIdentifier("taskTagLabel");
  tagLabel->setFont(ui::Font::system(14));
  tagLabel->setTextColor(UIColorExtension::getColor("7c59c4"));
  tagLabel->setText(tag.empty() ? "" : "#" + tag);
  root->addSubview(tagLabel);

  // The pictures, three to a row.
  const double side = (W - 40) / 3;
  for (std::size_t i = 0; i < selectedPhotos_.size(); ++i) {
    auto photo = std::make_shared<ui::ImageView>(
        ui::Rect{10 + double(i % 3) * (side + 10), 110 + double(i / 3) * (side + 10), side, side});
    photo->setImage(selectedPhotos_[i]);
    photo->setContentMode(ui::ContentMode::ScaleAspectFit);
    photo->setIdentifier("selectedPhoto");
    root->addSubview(photo);
  }
}
