#pragma once
// Keeps a state-changing request from going out twice: a second tap on "登录", "提交", a check-in,
// a praise or a save while the first request is in flight sends nothing.
//
//   QVRequestGate loginGate;                        // one per control, held by the screen
//   auto pass = loginGate.enter();
//   if (!pass) return;                              // in flight: this tap sends nothing
//   ...send, capturing `pass` in the reply blocks (and in whatever a reply schedules that must
//   finish before the control may send again)
//
// The gate opens when the last copy of the pass goes: the reply ran and its blocks were freed
// (the HTTP client frees both blocks on the main loop once either ran), or the request was
// dropped before it went. Header-only.
#include <memory>

class QVRequestGate {
 public:
  using Pass = std::shared_ptr<void>;

  // A pass for one request, or none while an earlier pass lives.
  [[nodiscard]] Pass enter() {
    if (!isOpen()) return nullptr;
    Pass pass = std::make_shared<char>(0);
    live_ = pass;
    return pass;
  }
  bool isOpen() const { return live_.expired(); }

 private:
  std::weak_ptr<void> live_;
};
