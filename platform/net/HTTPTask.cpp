/*
 * Header lookup helpers and the Task handle the client fills in while a request runs. The response
 * fields sit behind one mutex because the worker writes them while other threads read them; each
 * getter returns a copy taken under the lock. The state is a separate atomic: finish lets one
 * caller move it out of Running, and cancel calls the hook only while it still reads Running.
 */
#include "net/HTTPTask.h"

#include "foundation/Text.h"

namespace net {

bool headerNameEquals(std::string_view a, std::string_view b) { return fnd::asciiEqualsIgnoringCase(a, b); }

std::optional<std::string> findHeader(const HeaderList& headers, std::string_view name) {
  for (auto& [k, v] : headers)
    if (headerNameEquals(k, name)) return v;
  return std::nullopt;
}

Task::Task(uint64_t identifier, std::string method, std::string url)
    : identifier_(identifier), method_(std::move(method)), url_(std::move(url)), currentURL_(url_) {}

std::string Task::currentURL() const {
  std::lock_guard lock(mutex_);
  return currentURL_;
}

HeaderList Task::requestHeaders() const {
  std::lock_guard lock(mutex_);
  return requestHeaders_;
}

void Task::setRequestHeaders(HeaderList headers) {
  std::lock_guard lock(mutex_);
  requestHeaders_ = std::move(headers);
}

int Task::statusCode() const {
  std::lock_guard lock(mutex_);
  return status_;
}

HeaderList Task::responseHeaders() const {
  std::lock_guard lock(mutex_);
  return responseHeaders_;
}

std::optional<std::string> Task::responseHeader(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return findHeader(responseHeaders_, name);
}

std::string Task::mimeType() const {
  // No lock here: responseHeader takes mutex_ itself, and std::mutex is not recursive.
  auto type = responseHeader("Content-Type");
  if (!type) return {};
  std::string out = type->substr(0, type->find(';'));
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  std::size_t start = 0;
  while (start < out.size() && (out[start] == ' ' || out[start] == '\t')) ++start;
  return fnd::asciiLower(std::string_view(out).substr(start));
}

bool Task::fromCache() const {
  std::lock_guard lock(mutex_);
  return fromCache_;
}

void Task::cancel() {
  if (state_.load() == State::Running && cancelHook_) cancelHook_(identifier_);
}

void Task::setResponse(int status, HeaderList headers, std::string url, bool fromCache) {
  std::lock_guard lock(mutex_);
  status_ = status;
  responseHeaders_ = std::move(headers);
  currentURL_ = std::move(url);
  fromCache_ = fromCache;
}

// Only Running can be left; a second caller, such as a cancel racing a completion, gets false.
bool Task::finish(State state) {
  State expected = State::Running;
  return state_.compare_exchange_strong(expected, state);
}

}  // namespace net
