/*
 * Reports failed checks on stderr and aborts. Under ASan or TSan the sanitizer's stack trace is
 * printed first. checkMainThread returns at once on the main thread; otherwise it names the
 * calling thread by kernel id and pthread name before aborting.
 */
#include "foundation/Checks.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "foundation/RunLoop.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define BEXO_HAS_SANITIZER_STACK 1
#endif

namespace fnd {

namespace {

[[noreturn]] void failWithStack() {
#ifdef BEXO_HAS_SANITIZER_STACK
  __sanitizer_print_stack_trace();
#endif
  // abort does not flush stdio, so anything still buffered on stderr is written here first.
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void verifyFailed(std::string_view what, const char* condition, const char* file, int line) {
  std::fprintf(stderr, "BEXO_VERIFY failed: %.*s (%s) at %s:%d\n", int(what.size()), what.data(), condition,
               file, line);
  failWithStack();
}

void checkMainThread(const char* what, const char* file, int line) {
  if (isMainThread()) [[likely]]
    return;
  // 32 bytes is more than the 16 bytes Linux allows for a thread name.
  char name[32] = "?";
  pthread_getname_np(pthread_self(), name, sizeof name);
  std::fprintf(stderr,
               "BEXO main-thread check failed: %s touched from thread %ld (\"%s\"), not the main thread "
               "%ld, at %s:%d\n",
               what, long(::syscall(SYS_gettid)), name, long(RunLoop::main().mainThreadId()), file, line);
  failWithStack();
}

}  // namespace fnd
