/*
 * Keeps the signed-in user's own avatar file and, when discard cannot remove it, one process-wide
 * pass-over record naming the user and the portrait to show instead. Every read goes through
 * passedOver(), which first drops a record made for anyone but the kept account, so picture() and
 * portrait() never follow another user's pass-over. A successful removal or written() clears the
 * record.
 */
#include "Core/QVOwnAvatar.h"

#include <cstdint>
#include <optional>

#include "Core/QVAccount.h"
#include "foundation/FileUtil.h"
#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"

namespace QVOwnAvatar {

namespace {

// A file that could not be removed, for whom, and the portrait to show instead.
struct PassedOver {
  int64_t user = 0;
  std::string portrait;
};
std::optional<PassedOver> g_passedOver;
// Cleared at the app reset layer, so a reset process starts with no pass-over.
const bool resetRegistered = fnd::registerProcessReset(fnd::ResetLayer::App, [] { g_passedOver.reset(); });

// A pass-over made for a user since signed out goes with them.
void forgetOtherUsers() {
  if (!g_passedOver) return;
  auto account = QVAccount::accountFromSandBox();
  // No kept account also drops the record, as does a different user id.
  if (!account || account->user_id != g_passedOver->user) g_passedOver.reset();
}

}  // namespace

std::filesystem::path path() { return fnd::Paths::documents() / kFileName; }

ui::ImagePtr picture() {
  if (passedOver()) return nullptr;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path(), ec)) return nullptr;
  return ui::Image::fromFile(path());
}

std::string portrait() {
  // passedOver() runs first so a stale record is dropped before its portrait is read; an empty
  // portrait falls through to the account's.
  if (passedOver() && !g_passedOver->portrait.empty()) return g_passedOver->portrait;
  auto account = QVAccount::accountFromSandBox();
  return account ? account->portrait : std::string();
}

void discard(const std::string& newer) {
  if (fnd::removeFile(path())) {
    g_passedOver.reset();
    return;
  }
  auto account = QVAccount::accountFromSandBox();
  // Without an account the record holds user 0, and the next check drops it again because no
  // account is kept.
  g_passedOver = PassedOver{account ? account->user_id : 0, newer};
}

void superseded(const std::string& newer) {
  if (g_passedOver && !newer.empty()) g_passedOver->portrait = newer;
}

void written() { g_passedOver.reset(); }

bool passedOver() {
  forgetOtherUsers();
  return g_passedOver.has_value();
}

}  // namespace QVOwnAvatar
