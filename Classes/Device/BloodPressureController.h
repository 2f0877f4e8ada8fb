#pragma once
// "血压管理": drives the Bluetooth meter through Mhealth37 while on screen. A tip bar along the
// bottom of the key window prompts for the meter and, once it is connected, becomes "开始测量";
// a tap starts a measurement. The live pressure shows in the measuring cell, the reading is
// uploaded and the history asked for again when the upload has ended, and two charts show the
// history. A reading is kept on the phone until the server has it (QVKeptReadings): the measuring
// cell shows the newest one kept, marked "未上传", and opening the page sends them again.
// "手动记录" opens the server's manual-record page. A failed history load says so and
// keeps what showed; before any good one a strip above the figures offers it again.
//
// The driver, the 0.05-second state poll and the tip bar live while the page is on screen; each
// appearance starts them anew. The poll touches views only when what they show changes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Device/BottomView.h"
#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "foundation/Mapper.h"
#include "foundation/RunLoop.h"
#include "net/WebView.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

class Mhealth37;
class MeasuringProcessCell;
class TopView;

class BloodPressureController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public net::WebViewDelegate,
                                public BottomViewDelegate {
 public:
  static constexpr const char* kHistoryPath = "/rest/3.0/device/indicator/37/";
  static constexpr const char* kUploadPath = "/rest/3.0/device/indicator/bp/";
  static constexpr double kTipBarHeight = 43;
  static constexpr double kPollInterval = 0.05;
  // The tip bar's first text; its first nine characters are the headline.
  static constexpr const char* kPromptText = "支持绑定37血压计(请将设备靠近手机并且开启设备)";

  enum class TipLook { First, Prompt, Ready };

  BloodPressureController();
  ~BloodPressureController() override;

  TipLook tipLook() const { return tipLook_; }
  // Whether the state poll runs (only while the page is on screen).
  bool isPolling() const { return timer_ && timer_->isValid(); }
  // Whether a history reply was accepted since the page was made.
  bool hasHistory() const { return bloodDict.has_value(); }

  void viewDidLoad() override;
  void creatTableview();
  void viewWillAppear(bool animated) override;
  void init37SDK();
  void requestIndicatorData();
  void bloothState();
  void bottomViewClick();
  // Reading from the driver: {"high","low","herad",...}; one without all three is ignored.
  void press(const fnd::Json& reading);
  void upLoadIndicatorWithDict(const fnd::Json& record);
  void manuallyRecord();
  void startMessure();
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int numberOfSectionsInTableView(ui::TableView* tableView) override;
  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) override;
  std::optional<double> heightForHeaderInSection(ui::TableView* tableView, int section) override;
  std::optional<double> heightForFooterInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView* tableView, int section) override;
  void willDisplayCell(ui::TableView* tableView, ui::TableViewCell* cell, const ui::IndexPath& ip) override;

  std::string className() const override { return "BloodPressureController"; }

 private:
  // The newest reading a history reply gives beside its charts' lists.
  struct LatestReading {
    int64_t systolic = 0;   // "hv"
    int64_t diastolic = 0;  // "lv"
    int64_t heartRate = 0;  // "hr"
    static const fnd::Fields<LatestReading>& mapping();
  };

  // The "result" of the last accepted history reply, as the charts take it, and its newest reading.
  std::optional<fnd::Json> bloodDict;
  std::optional<LatestReading> latest_;

  void buildTipBar();
  void applyTipLook(TipLook look);
  void historyReply(const fnd::Json& reply);
  // Says it (reply null: transport); a page that never had a history offers it again.
  void historyFailed(const fnd::Json* reply);
  // The driver's live pressure as the big label shows it ("0" before the first frame).
  std::string liveText() const;
  // The newest kept reading with its mark, else the history's latest.
  void showReading(MeasuringProcessCell& cell);
  // A reading kept, sent or delivered: the mark follows, and a delivered one asks for the history.
  void keptReadingsChanged();

  std::shared_ptr<ui::TableView> tableview_;
  // The meter's driver, a view of the page's while it is on screen.
  std::shared_ptr<Mhealth37> sdk_;
  std::shared_ptr<fnd::Timer> timer_;
  std::weak_ptr<MeasuringProcessCell> processcell_;
  std::weak_ptr<TopView> topview_;
  // On the key window, not the page's view.
  std::weak_ptr<ui::View> tipView_;
  std::weak_ptr<ui::Label> label_;
  std::shared_ptr<net::WebView> manualWebView_;
  std::size_t keptCount_ = 0;
  TipLook tipLook_ = TipLook::First;
};
