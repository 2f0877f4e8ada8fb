#pragma once
// A partner device or app: its logo, name, one-line title and description, the download button
// that hands the partner app's store page to the system, and the bind button that opens the
// partner's authorisation page (QVBindingWebController). Laid out by its interface file
// ("QVDeviceInfoController"); the opener sets the title and the record first.
#include <memory>
#include <string>
#include <vector>

#include "Core/QVDeviceModel.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

class QVDeviceInfoController : public ui::ViewController {
 public:
  // The store's page of an app; the record's `app_addr` follows "id" directly.
  static constexpr const char* kStoreAppAddress = "https://apps.apple.com/us/app/id";

  QVDeviceInfoController();

  void setTitleName(std::string name) { titleName_ = std::move(name); }
  const std::string& titleName() const { return titleName_; }
  void setDevice(QVDeviceModel device) { device_ = std::move(device); }
  const QVDeviceModel& device() const { return device_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void DownloadBtn();
  void BindingBtn();

 private:
  friend std::vector<ui::NibObject> buildDeviceInfoPage(ui::Responder* owner);

  // Outlets of the interface file.
  std::weak_ptr<ui::ImageView> deviceIcon;
  std::weak_ptr<ui::Label> deviceTitle;
  std::weak_ptr<ui::Label> deviceSubTitle;
  std::weak_ptr<ui::Label> devicedescLabel;
  std::weak_ptr<ui::Button> downloadBtn;
  std::weak_ptr<ui::Button> bindingBtn;

  std::string titleName_;
  QVDeviceModel device_;
};
