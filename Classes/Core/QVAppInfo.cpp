/*
 * Keeps a process-wide optional version override that falls back to the compiled-in version and is
 * cleared on an app-layer process reset.
 */
#include "Core/QVAppInfo.h"

#include "foundation/ProcessReset.h"

namespace {

std::optional<std::string>& bundleVersionOverride() {
  static std::optional<std::string> v;
  return v;
}

// Registered during static initialisation, so the reset hook is in place before any test sets an
// override.
const bool appInfoResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::App, [] { bundleVersionOverride().reset(); });

}  // namespace

namespace QVAppInfo {

std::string bundleShortVersionString() { return bundleVersionOverride().value_or(kBundleShortVersion); }

void setBundleShortVersionString(std::optional<std::string> version) { bundleVersionOverride() = std::move(version); }

}  // namespace QVAppInfo
