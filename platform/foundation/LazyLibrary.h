#pragma once
// A shared library opened at the first call into it instead of at process start. Loading the
// libraries a launch never calls (the window system's, HTTP's) was a large part of start-up;
// a file of wrappers named like the library's functions binds each on its first call, so the
// callers stay as they are and the linker no longer lists the library. Any thread may call.
namespace fnd {

class LazyLibrary {
 public:
  explicit constexpr LazyLibrary(const char* soname) : soname_(soname) {}
  // The function's address. A library or function that cannot be found ends the process with
  // the reason: the app cannot go on without what it was built against.
  void* symbol(const char* name) const;

 private:
  void* handle() const;
  const char* soname_;
};

}  // namespace fnd

// Defines `ret name params` to call the library's own `name` with `args`, bound at the first
// call. The definition must match the library header's declaration, which the compiler checks.
#define BEXO_LAZY_FUNCTION(library, ret, name, params, args)                                          \
  extern "C" ret name params {                                                                      \
    static const auto real = reinterpret_cast<decltype(&::name)>((library).symbol(#name));         \
    return real args;                                                                               \
  }
