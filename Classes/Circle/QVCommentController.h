#pragma once
// The post detail page ("详情"). For now it only does what push routing needs: it takes the
// pushed circle and message ids, and while the user default "push" is "push" it shows a close
// button and asks the server for the post (GET "/rest/3.0/message/detail/").
#include <string>

#include "foundation/Json.h"
#include "ui/ViewController.h"

class QVCommentController : public ui::ViewController {
 public:
  QVCommentController();
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void setPushCid(std::string cid) { pushCid_ = std::move(cid); }
  void setPushMid(std::string mid) { pushMid_ = std::move(mid); }
  const std::string& pushCid() const { return pushCid_; }
  const std::string& pushMid() const { return pushMid_; }

  // The close button's action.
  void closeBtnClick();

  // The "result" of the last detail reply with status 0 (null before one).
  const fnd::Json& pushMessage() const { return *pushMessage_; }

 private:
  void loadPushMessage();

  std::string pushCid_, pushMid_;
  std::shared_ptr<fnd::Json> pushMessage_;
};
