#pragma once
// What the four profile pages share: the layout their interface files build (a prompt, the page's
// own input view and a round "下一步" button), and the save of a single-field editor.
#include <functional>
#include <memory>
#include <string>

#include "ui/View.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

struct QVWizardPageLayout {
  std::shared_ptr<ui::View> root;
  std::shared_ptr<ui::Label> prompt;
  std::shared_ptr<ui::Button> next;  // null without a next button

  static constexpr double kNextBottom = 95;  // the next button's top, from the bottom edge

  // `input` (may be null) is placed as it is framed; the prompt spans `promptFrame`;
  // `nextName` is the button's outlet name (empty: no button).
  static QVWizardPageLayout make(const std::string& prompt, const ui::Rect& promptFrame,
                                 std::shared_ptr<ui::View> input, const std::string& nextName);
};

// An editor's save: PUT "/rest/3.0/user/info/" with "token" and `field` = `value`. Status 0
// stores `value` under the user default `defaultKey`; otherwise the reply's "msg" (a lost request:
// "服务器繁忙") shows as an error and `block`, when set, gets `stored`, so the row that already
// took the new value shows the stored one again. A lost reply then asks the server, whose value is
// stored and handed to `block` as `shown` words it. A value the phone cannot keep (a full or
// read-only home) is said with QVProfileFieldNotKept(field). Neither the page nor its row need
// outlive it.
void QVSaveProfileField(const std::string& field, const std::string& value, const std::string& defaultKey,
                        std::function<void(const std::string&)> block, const std::string& stored,
                        std::function<std::string(const std::string&)> shown = {});

// "性别未能保存到手机，请检查存储空间" and the like for "birthday", "height" and "weight".
std::string QVProfileFieldNotKept(const std::string& field);

// The stored profile value the editors start from: the user default `key`, else the account's
// field (empty when neither holds one).
std::string QVStoredProfileValue(const std::string& key);
