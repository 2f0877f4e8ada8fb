#pragma once
// What the app says of itself wherever it is asked: its version, and the keys the share services
// know it by. The application delegate configures the services with them at launch; a screen that
// shares a link names them again, as the share library asks.
#include <optional>
#include <string>

namespace QVAppInfo {

inline constexpr const char* kWechatAppId = "wx7f3b19e0c42a8d65";
inline constexpr const char* kWechatAppSecret = "c0a9e4f71820c6e1f9a0e7c4b1d28e63";
inline constexpr const char* kQQAppId = "2207318845";
inline constexpr const char* kQQAppKey = "Rk7uWq2Pz9LmT4bX";
inline constexpr const char* kShareLinkURL = "https://share.bexo.app/";

// The bundle's short version string ("CFBundleShortVersionString"), compiled in.
inline constexpr const char* kBundleShortVersion = "3.1.0";
std::string bundleShortVersionString();
// Tests: another bundle version (none: the compiled-in one).
void setBundleShortVersionString(std::optional<std::string> version);

}  // namespace QVAppInfo
