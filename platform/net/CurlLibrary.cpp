// libcurl's functions the app calls, bound at the first call (see foundation/LazyLibrary.h): a
// launch that sends nothing before its first screen no longer loads libcurl and the two dozen
// libraries under it.
#define CURL_DISABLE_TYPECHECK  // the option setters below are the functions, not the checking macros
#include <curl/curl.h>

#include <cstdarg>

#include "foundation/LazyLibrary.h"

namespace {
constexpr fnd::LazyLibrary curl("libcurl.so.4");
}  // namespace

BEXO_LAZY_FUNCTION(curl, CURLcode, curl_global_init, (long flags), (flags))
BEXO_LAZY_FUNCTION(curl, CURL*, curl_easy_init, (void), ())
BEXO_LAZY_FUNCTION(curl, void, curl_easy_cleanup, (CURL* handle), (handle))
BEXO_LAZY_FUNCTION(curl, const char*, curl_easy_strerror, (CURLcode code), (code))
BEXO_LAZY_FUNCTION(curl, void, curl_free, (void* p), (p))
BEXO_LAZY_FUNCTION(curl, time_t, curl_getdate, (const char* text, const time_t* unused), (text, unused))
BEXO_LAZY_FUNCTION(curl, CURLM*, curl_multi_init, (void), ())
BEXO_LAZY_FUNCTION(curl, CURLMcode, curl_multi_cleanup, (CURLM* multi), (multi))
BEXO_LAZY_FUNCTION(curl, CURLMcode, curl_multi_add_handle, (CURLM* multi, CURL* handle), (multi, handle))
BEXO_LAZY_FUNCTION(curl, CURLMcode, curl_multi_remove_handle, (CURLM* multi, CURL* handle), (multi, handle))
BEXO_LAZY_FUNCTION(curl, CURLMsg*, curl_multi_info_read, (CURLM* multi, int* left), (multi, left))
BEXO_LAZY_FUNCTION(curl, CURLMcode, curl_multi_perform, (CURLM* multi, int* running), (multi, running))
BEXO_LAZY_FUNCTION(curl, CURLMcode, curl_multi_poll,
                   (CURLM* multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs, int* ready),
                   (multi, extra, count, timeoutMs, ready))
BEXO_LAZY_FUNCTION(curl, CURLMcode, curl_multi_wakeup, (CURLM* multi), (multi))
BEXO_LAZY_FUNCTION(curl, curl_slist*, curl_slist_append, (curl_slist* list, const char* text), (list, text))
BEXO_LAZY_FUNCTION(curl, void, curl_slist_free_all, (curl_slist* list), (list))
BEXO_LAZY_FUNCTION(curl, CURLU*, curl_url, (void), ())
BEXO_LAZY_FUNCTION(curl, void, curl_url_cleanup, (CURLU* url), (url))
BEXO_LAZY_FUNCTION(curl, CURLUcode, curl_url_get, (CURLU* url, CURLUPart part, char** out, unsigned int flags),
                   (url, part, out, flags))
BEXO_LAZY_FUNCTION(curl, CURLUcode, curl_url_set, (CURLU* url, CURLUPart part, const char* in, unsigned int flags),
                   (url, part, in, flags))

// The setters take one argument after the option, whose type the option's number range gives:
// long, object or function pointer, curl_off_t, blob pointer.
extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  static const auto real = reinterpret_cast<decltype(&::curl_easy_setopt)>(curl.symbol("curl_easy_setopt"));
  va_list ap;
  va_start(ap, option);
  CURLcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    rc = real(handle, option, va_arg(ap, long));
  else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
    rc = real(handle, option, va_arg(ap, curl_off_t));
  else
    rc = real(handle, option, va_arg(ap, void*));
  va_end(ap);
  return rc;
}

extern "C" CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  static const auto real = reinterpret_cast<decltype(&::curl_multi_setopt)>(curl.symbol("curl_multi_setopt"));
  va_list ap;
  va_start(ap, option);
  CURLMcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    rc = real(multi, option, va_arg(ap, long));
  else if (option >= CURLOPTTYPE_OFF_T)
    rc = real(multi, option, va_arg(ap, curl_off_t));
  else
    rc = real(multi, option, va_arg(ap, void*));
  va_end(ap);
  return rc;
}

// Every query writes through a pointer.
extern "C" CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  static const auto real = reinterpret_cast<decltype(&::curl_easy_getinfo)>(curl.symbol("curl_easy_getinfo"));
  va_list ap;
  va_start(ap, info);
  CURLcode rc = real(handle, info, va_arg(ap, void*));
  va_end(ap);
  return rc;
}
