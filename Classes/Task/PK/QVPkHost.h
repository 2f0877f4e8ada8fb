#pragma once
// The PK arena, written once for its eight hosts (the seven check-in panels and the sport page).
// A host derives from QVPkHost next to its view or controller class, says what it compares
// (pkRules) and which member holds its dimming cover (pkCover), and calls pkOpen from its PK
// button's action and pkRequestUsers from its opponent list request:
//
//   class QVEyeExercisesView : public QVCheckInPanel, public QVPkHost {
//     std::shared_ptr<ui::View> pkCoverView;
//     void startPKBtn(ui::Button*) { pkOpen(); }
//     void getUserArray() { pkRequestUsers(); }
//     QVPkRules pkRules() const override { return QVPkRules::panel(eyeExerciseModel, ...); }
//     std::shared_ptr<ui::View>& pkCover() override { return pkCoverView; }
//   };
//
// The seat (the card, the opponent list, the attempts left) lives here, private; hosts and tests
// read it by name.
// The host must be held by a shared_ptr (views and controllers are); replies write into the card
// the host holds when they arrive. Main thread only.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "Task/PK/QVPkBgView.h"
#include "Task/PK/QVPkReply.h"
#include "Task/PK/QVPkRules.h"
#include "foundation/Json.h"

namespace ui {
class Button;
class View;
}  // namespace ui

class QVPkHost : public QvpkBgViewDelegate {
 public:
  ~QVPkHost() override;

  // The card of the latest opening (null before the first).
  const std::shared_ptr<QVPkBgView>& pkBgView() const { return pkBgView_; }
  // Attempts left today, as counted here.
  int lefttimes() const { return lefttimes_; }
  // The latest opponent list, whose first four play the cards (none before the first).
  const std::optional<QVPkOpponents>& pkUserArray() const { return pkUserArray_; }

  // The entry action: the join rule, then a new cover and card on the key window and the quota
  // request.
  void pkOpen();
  // The opponent list request.
  void pkRequestUsers();
  // The day's quota request.
  void pkRequestQuota();

  // Enter: the cards and the opponent list. A card: plays it against the list held now.
  void qvpkBgView(QVPkBgView& view, QVPkEnterBtn, ui::Button* enterBtn) override;
  void qvpkBgView(QVPkBgView& view, QVPkPickerBtn, ui::Button* pickerBtn) override;

  static constexpr const char* kQuotaPath = "/rest/3.0/task/pk/num/";
  static constexpr const char* kUsersPath = "/rest/3.0/task/pk/user/";
  static constexpr const char* kReportPath = "/rest/3.0/task/pk/";
  static constexpr int kStatusRefused = 500101;

 protected:
  // Read afresh at every tap.
  virtual QVPkRules pkRules() const = 0;
  // The member holding the cover of the latest opening (`pkCoverView`, `coverView`).
  virtual std::shared_ptr<ui::View>& pkCover() = 0;

 private:
  std::weak_ptr<QVPkHost> weakHost();
  void applyQuota(const fnd::Json& reply);
  void applyUsers(const fnd::Json& reply);
  void usersFailed(const std::string& said);
  void quotaFailed(const std::string& said);
  void sendReport(const fnd::Json& uid, bool win);

  std::shared_ptr<QVPkBgView> pkBgView_;
  std::optional<QVPkOpponents> pkUserArray_;
  int lefttimes_ = 0;
};
