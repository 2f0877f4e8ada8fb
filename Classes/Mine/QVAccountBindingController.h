#pragma once
// The account binding page ("账号绑定"): whether a mobile number and a WeChat account are bound
// to the signed-in account, with a button to bind the missing one, and the sign-out button
// "退出登录". The rows come from the archived account; a bind the server accepts while the page
// shows turns its row to "已绑定" here (the archive itself is only rewritten by a sign-in).
#include <array>
#include <memory>
#include <optional>

#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
}

class QVAccountBindingController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
 public:
  QVAccountBindingController();
  ~QVAccountBindingController() override;


  void viewDidLoad() override;

  void logoutBtnClick();

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  void willDisplayCell(ui::TableView* tableView, ui::TableViewCell* cell, const ui::IndexPath& ip) override;

 private:
  std::shared_ptr<ui::Button> bindingBackBtn;  // the sign-out button
  std::shared_ptr<ui::TableView> tableView;
  // Rows (0 phone, 1 WeChat) the server accepted a bind for while this page showed.
  std::array<bool, 2> boundHere_{};
};
