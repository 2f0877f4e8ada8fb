/*
 * Keeps the single first responder in a file-level pointer and implements the base responder
 * around it: handing over first-responder status, passing touches up the nextResponder chain, and
 * converting touch locations into view or window coordinates.
 */
#include "ui/Responder.h"

#include <cxxabi.h>

#include <cstdlib>

#include "ui/Application.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

namespace {
// The first responder lives here rather than in the application object, so responders can
// be destroyed at any time (also while the application tears down) without reaching it.
Responder* g_first = nullptr;
}  // namespace

Responder* currentFirstResponder() { return g_first; }

std::string shortTypeName(const std::type_info& type) {
  int status = 0;
  char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // When demangling fails the mangled name is used as it is; then only the text after the last
  // "::" is kept.
  std::string name = status == 0 && d ? d : type.name();
  std::free(d);
  auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

Point Touch::locationIn(const View* v) const {
  if (v) return v->convertFromScreen(screenLocation);
  // Without a view the touch's window converts; when that window is gone, the screen point is
  // returned unchanged, as screen and window points coincide.
  auto w = window.lock();
  return w ? w->convertFromScreen(screenLocation) : screenLocation;
}

Point Touch::previousLocationIn(const View* v) const {
  if (v) return v->convertFromScreen(previousScreenLocation);
  auto w = window.lock();
  return w ? w->convertFromScreen(previousScreenLocation) : previousScreenLocation;
}

// Weak references handed out by lifetimeToken expire when this member is destroyed with the
// responder.
Responder::Responder() : token_(std::make_shared<const char>('\0')) {}

Responder::~Responder() {
  // Clearing the slot keeps no pointer to a destroyed responder.
  if (g_first == this) g_first = nullptr;
}

bool Responder::becomeFirstResponder() {
  if (g_first == this) return true;
  if (!canBecomeFirstResponder()) return false;
  // The current one must both allow resigning and succeed at it; either refusal leaves it first
  // and this one not.
  if (Responder* cur = g_first) {
    if (!cur->canResignFirstResponder()) return false;
    if (!cur->resignFirstResponder()) return false;
    if (g_first == cur) g_first = nullptr;  // an override that forgot the base call
  }
  g_first = this;
  return true;
}

bool Responder::resignFirstResponder() {
  if (g_first == this) g_first = nullptr;
  return true;
}

bool Responder::isFirstResponder() const { return g_first == this; }

void Responder::touchesBegan(const TouchSet& touches) {
  if (Responder* n = nextResponder()) n->touchesBegan(touches);
}
void Responder::touchesMoved(const TouchSet& touches) {
  if (Responder* n = nextResponder()) n->touchesMoved(touches);
}
void Responder::touchesEnded(const TouchSet& touches) {
  if (Responder* n = nextResponder()) n->touchesEnded(touches);
}
void Responder::touchesCancelled(const TouchSet& touches) {
  if (Responder* n = nextResponder()) n->touchesCancelled(touches);
}

}  // namespace ui
