#pragma once
// A WeChat account row kept for the binding page's interface files; no screen shows it.
#include "ui/TableViewCell.h"

class QVWechatAccountBindingCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
};
