#pragma once
// The coins page ("我的金币"). For now the least the tasks home needs: the user's coin total,
// shown in a big coins label.
#include <memory>

#include "ui/ViewController.h"

namespace ui {
class Label;
}

class QVMyGoldController : public ui::ViewController {
 public:
  QVMyGoldController();

  void setTotleScore(int value) { totleScore = value; }
  int totleScore = 0;

  std::shared_ptr<ui::Label> coinsLabel;

  void viewDidLoad() override;
};
