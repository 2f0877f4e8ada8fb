#pragma once
// The older coins page, opened by no screen: the same two record lists as QVMyGoldController,
// with coloured tab buttons instead of markers, the total refreshed on every appearance, the
// tip area opening the coin shop and the "赚取金币" label the how-to-earn page.
#include <memory>
#include <vector>

#include "Mine/Coins/QVCoinRecordsController.h"
#include "ui/Nib.h"

namespace ui {
class Button;
class Label;
}

class EnergyExchangeVC : public QVCoinRecordsController {
 public:
  EnergyExchangeVC();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void btnClick(ui::Button* sender);
  void toptipTapClick();

 protected:
  std::shared_ptr<ui::TableView> earnList() const override { return getRecordTab.lock(); }
  std::shared_ptr<ui::TableView> spendList() const override { return conTable.lock(); }
  void setupTabs() override;

 private:
  friend std::vector<ui::NibObject> buildEnergyExchangePage(ui::Responder* owner);

  std::shared_ptr<ui::Label> myEnergy;  // the total, set on every appearance

  // Outlets.
  std::weak_ptr<ui::TableView> getRecordTab;  // earned; lies over the spend list
  std::weak_ptr<ui::TableView> conTable;      // spent
  std::weak_ptr<ui::Button> exchangeBtn;      // tag 1
  std::weak_ptr<ui::Button> exchangeRecBtn;   // tag 2
  std::weak_ptr<ui::View> toptipView;
  std::weak_ptr<ui::Label> getEnergyLabel;
};
