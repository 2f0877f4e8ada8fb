#pragma once
// The feedback page ("Quovia客服"): a text view with a placeholder and a submit button that is
// enabled while there is any text at all. Sending posts the text as typed; a text the server took
// is cleared from the box, any other answer leaves the page as it was. Laid out by its interface file ("QVCustomerServicesViewController").
#include <memory>
#include <vector>

#include "ui/TextView.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
}

class QVCustomerServicesViewController : public ui::ViewController, public ui::TextViewDelegate {
 public:
  static constexpr const char* kFeedbackPath = "/rest/3.0/system/feedback/";
  static constexpr const char* kPlaceholder = "您的建议和反馈对我们非常重要!";

  QVCustomerServicesViewController();

  // Outlets of the interface file.
  void loadView() override;
  void viewDidLoad() override;

  void textViewDidChange(ui::TextView& textView) override;
  void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;

  void customerServiceSubmitBtn();

 private:
  friend std::vector<ui::NibObject> buildFeedbackPage(ui::Responder* owner);

  std::weak_ptr<ui::TextView> customerServiceTextView;
  std::weak_ptr<ui::Button> submitBtn;

  void updateSubmitButton();
};
