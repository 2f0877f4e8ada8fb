// Envelope statuses of the stand-in server ({"status", "msg", "result"}; 0 is success).
//
//   400001 "签名错误"                 the "sign" header is missing or does not match; nothing changed
//   400002 (the reason)               a parameter is missing or malformed
//   404001 "接口不存在"               no resource at this path (HTTP 404)
//   405001 "请求方法错误"             the path exists but not for this method (HTTP 405)
//   440101 "登录异常，请重新登录"      the token is missing or unknown (the app signs the user out)
//   450101 "验证码错误或已过期"       wrong, used or expired verification code
//   450103 "您的帐号在另一台设备登录…" the token was replaced by a later sign-in of the same user
//   460101..460104                    invite code refused (see InviteResource.cpp)
//   500001 "服务器内部错误"           the store failed; nothing changed
#pragma once

#include <string_view>

namespace bexo::server::status {

inline constexpr int kOk = 0;
inline constexpr int kBadSign = 400001;
inline constexpr int kBadParameter = 400002;
inline constexpr int kNotFound = 404001;
inline constexpr int kBadMethod = 405001;
inline constexpr int kLoginAbnormal = 440101;
inline constexpr int kBadVerification = 450101;
inline constexpr int kSignedInElsewhere = 450103;
inline constexpr int kInviteEmpty = 460101;
inline constexpr int kInviteUnknown = 460102;
inline constexpr int kInviteOwn = 460103;
inline constexpr int kInviteUsed = 460104;
inline constexpr int kInternal = 500001;

inline constexpr std::string_view kBadSignMsg = "签名错误";
inline constexpr std::string_view kNotFoundMsg = "接口不存在";
inline constexpr std::string_view kBadMethodMsg = "请求方法错误";
inline constexpr std::string_view kLoginAbnormalMsg = "登录异常，请重新登录";
inline constexpr std::string_view kBadVerificationMsg = "验证码错误或已过期";
inline constexpr std::string_view kSignedInElsewhereMsg =
    "您的帐号在另一台设备登录，您已被迫下线。如非本人操作，请重新登录。";
inline constexpr std::string_view kInternalMsg = "服务器内部错误";

}  // namespace bexo::server::status
