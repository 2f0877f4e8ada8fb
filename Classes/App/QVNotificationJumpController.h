#pragma once
// A full-screen web page at an absolute address (token appended by push routing), scaled to fit.
#include "Core/QVServerWebPage.h"

class QVNotificationJumpController : public QVServerWebPage {
 public:
  QVNotificationJumpController() : QVServerWebPage(/*scalesPageToFit=*/true, /*translucentBar=*/false) {}
  void setNotificationUrlString(std::string url) { notificationUrlString_ = std::move(url); }
  const std::string& notificationUrlString() const { return notificationUrlString_; }

 protected:
  const std::string& address() const override { return notificationUrlString_; }

 private:
  std::string notificationUrlString_;
};
