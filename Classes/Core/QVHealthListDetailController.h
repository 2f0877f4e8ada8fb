#pragma once
// A full-screen web page of the server (an address below the API root, token appended by the
// opener), under a translucent bar. Push routing presents it; discovery and message screens push it.
#include "Core/QVServerWebPage.h"

class QVHealthListDetailController : public QVServerWebPage {
 public:
  QVHealthListDetailController() : QVServerWebPage(/*scalesPageToFit=*/false, /*translucentBar=*/true) {}
  void setHealthListURLString(std::string url) { healthListURLString_ = std::move(url); }
  const std::string& healthListURLString() const { return healthListURLString_; }

 protected:
  const std::string& address() const override { return healthListURLString_; }

 private:
  std::string healthListURLString_;
};
