#pragma once
// "我的金币": the coin total, the how-to-earn tip, and two tabs over the lists of coins earned
// and coins spent (see QVCoinRecordsController). The bar's "兑换商城" opens the coin shop. The
// total the opener passes in shows first; each appearance asks the server for the user's total
// (GET "/rest/3.0/user/mine/", its "coin") and shows that, as the user default "total_coin" too.
#include <memory>
#include <vector>

#include "Mine/Coins/QVCoinRecordsController.h"
#include "ui/Nib.h"

namespace ui {
class Button;
class Label;
}

class QVMyGoldController : public QVCoinRecordsController {
 public:
  QVMyGoldController();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void getBalanceRequest();

  static constexpr const char* kBalancePath = "/rest/3.0/user/mine/";

  void gainRecordBtnClick();
  void consumeRecordBtnClick();

 protected:
  std::shared_ptr<ui::TableView> earnList() const override { return gainRecordTableView.lock(); }
  std::shared_ptr<ui::TableView> spendList() const override { return consumeRecordTableView.lock(); }
  void setupTabs() override;

 private:
  friend std::vector<ui::NibObject> buildMyGoldPage(ui::Responder* owner);

  // Outlets.
  std::weak_ptr<ui::Label> goldLabel;
  std::weak_ptr<ui::View> topTipView;
  std::weak_ptr<ui::Button> gainRecordBtn;
  std::weak_ptr<ui::Button> consumeRecordBtn;
  std::weak_ptr<ui::View> leftIdentifyView;
  std::weak_ptr<ui::View> rightIdentifyView;
  std::weak_ptr<ui::TableView> gainRecordTableView;     // lies over the spend list
  std::weak_ptr<ui::TableView> consumeRecordTableView;

  // `reply` is null for a transport failure.
  void balanceFailed(const fnd::Json* reply);
  bool balanceLoaded_ = false;  // the server's total has come
};
