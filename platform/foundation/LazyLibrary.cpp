#include "foundation/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace fnd {

void* LazyLibrary::handle() const {
  // dlopen hands back the same handle for a library already loaded, so no bookkeeping is needed;
  // never closed, as a library linked at start is not.
  void* h = dlopen(soname_, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!h) {
    std::fprintf(stderr, "bexo: cannot load %s: %s\n", soname_, dlerror());
    std::abort();
  }
  return h;
}

void* LazyLibrary::symbol(const char* name) const {
  void* f = dlsym(handle(), name);
  if (!f) {
    std::fprintf(stderr, "bexo: %s has no %s\n", soname_, name);
    std::abort();
  }
  return f;
}

}  // namespace fnd
