#pragma once
// Debug checks of programmer errors, on where BEXO_CHECKS is defined (Debug and sanitizer builds,
// see CMakeLists.txt) and compiled away otherwise: the condition is then not evaluated.
//
//   BEXO_VERIFY(cond, what)        an invariant of our own code; `what` (a string, built only on
//                                  failure) says what went wrong.
//   BEXO_ASSERT_MAIN_THREAD(what)  the view tree, timers and the notification centre are touched
//                                  on the main thread only (fnd::isMainThread, RunLoop.h).
//
// A failed check prints what failed, where and on which thread, then aborts. Never for what
// arrives from outside (a server's reply, a file): those stay quiet, handled paths.
#include <string_view>

namespace fnd {

[[noreturn]] void verifyFailed(std::string_view what, const char* condition, const char* file, int line);
// Aborts when not called on the main thread.
void checkMainThread(const char* what, const char* file, int line);

}  // namespace fnd

#ifdef BEXO_CHECKS
#define BEXO_CHECKS_ON 1
#define BEXO_VERIFY(cond, what) \
  ((cond) ? (void)0 : ::fnd::verifyFailed((what), #cond, __FILE__, __LINE__))
#define BEXO_ASSERT_MAIN_THREAD(what) ::fnd::checkMainThread((what), __FILE__, __LINE__)
#else
#define BEXO_CHECKS_ON 0
#define BEXO_VERIFY(cond, what) ((void)sizeof((cond) ? 1 : 0))
#define BEXO_ASSERT_MAIN_THREAD(what) ((void)0)
#endif
