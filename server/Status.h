// Envelope statuses of the stand-in server ({"status", "msg", "result"}; 0 is success).
//
//   400001 "签名错误"                 the "sign" header is missing or does not match; nothing changed
//   400002 (the reason)               a parameter is missing or malformed
//   400003 "请求标识已用于其他请求"   (HTTP 409) a write whose "request-id" the user sent within the
//                                   day with other parameters; nothing changed
//   404001 "接口不存在"               no resource at this path (HTTP 404)
//   405001 "请求方法错误"             the path exists but not for this method (HTTP 405)
//   440101 "登录异常，请重新登录"      the token is missing or unknown (the app signs the user out)
//   450101 "验证码错误或已过期"       wrong, used or expired verification code (or the newest code
//                                   guessed wrong five times: "验证码错误次数过多，请重新获取验证码")
//   450102 "验证码发送过于频繁…"     past a phone's limits (five new codes an hour, ten a day), when its
//                                   newest code of the kind is used or guessed out and the phone's
//                                   wrong guesses of the day leave no room for a new one
//   450103 "您的帐号在另一台设备登录…" the token was replaced by a later sign-in of the same user
//   450201..450210, 450301..450306    tasks, day records, sign-in and reminders refused (below)
//   450401 "标签不存在"               a habit label list empty, malformed or unknown
//   450501, 450502, 490201, 490202    data sources and partner binding refused (below)
//   450601 (the reason)               a blood-pressure reading that is no plausible one (below)
//   460101..460104                    invite code refused (see InviteResource.cpp)
//   450104..450107                    phone or WeChat binding refused (below)
//   470101..470113                    health-circle requests refused (below)
//   480101 "测评答案格式错误"        a questionnaire answer that is not seven integers "1".."7" within
//                                   their questions' option counts
//   480201 "通知类型错误"            a notice list "type" other than "11".."14"
//   480202 "分页参数错误"            a notice list "pn" missing or not digits
//   500101 "今日PK次数已用完"       a PK result with none of the day's three left
//   500102 "对手不存在"             a PK result against a user the opponent list did not offer today
//   500103 "PK结果错误"             a PK result whose is_win is not "0" or "1"
//   500001 "服务器内部错误"           the store failed; nothing changed
//
// Tasks, sign-in and reminders:
//   450201 "任务不存在"             the task id is missing, malformed or unknown
//   450202 "目标不存在"             the target (or target group) is unknown or belongs to another task
//   450203 "您已领取过该任务"       joining a task already joined
//   450204 "您还没有领取该任务"     changing the target of, or adding a reminder to, a task not joined
//   450205 "今天已经签到过了"       a second sign-in on one China-time day
//   450206 "奖励已经领取过了"       a second coin claim for one day (riding: one week)
//   450207 "未达标，不能领取奖励"   a coin claim for a day without a record or whose target was not met
//   450208 "天数错误"               "days" not a whole number of at most five digits
//   450209 "步数数据格式错误"       "is_full" not "1", or "steps" not a JSON array of one or more
//                                   {"dt": "yyyyMMdd" date, "steps": digits, "et": fourteen digits};
//                                   "不能上传未来日期的步数" a day after today, "只能上传最近七天的步数"
//                                   a day more than seven before it, "步数超出合理范围" a count
//                                   above 300,000
//   450210 "该任务不能上传手机步数" a step upload for a task other than walking
//   450211 "该任务不能点击打卡"     a tap check-in of a photo, sport or unknown kind of task
//   450212 "今日已完成打卡"         a tap check-in beyond the day's target
//   450213 "该任务的数据来自设备"   a tap check-in of a task whose source is a partner device
//   450214 "目标不符"               a tap check-in naming another target than the one in force
//   450301 "提醒个数超出限制"       a sixth reminder for one task
//   450301 "本时段已打卡"           a twice-a-day eye task's second check-in in the same half day
//   450302 "提醒不存在"             the key is missing or unknown, or names a reminder of another task
//   450303 "不能修改他人的提醒"     the key names another user's reminder
//   450304 "请设置正确的提醒日期"   days not seven "0"/"1" with at least one "1"
//   450305 "请设置正确的提醒时间"   a time not three or four digits of hour 0-23, minute 00-59
//   450306 "提醒状态错误"           a switch to a status other than "0" or "1"
//
// Data sources and partner binding:
//   450501 "设备不存在"             the device id is missing, malformed, unknown or not a source of the task
//   450502 "请先绑定该设备"         switching a task to a partner device the user has not bound
//   490201 "您已绑定过该设备"       binding a partner the user has bound already (the code is kept)
//   490202 "授权失败，请重新授权"   a bind whose code is missing, unknown, used, expired or another device's
//
// Account binding:
//   450104 "该手机号已绑定其他账号"   a code asked for, or a bind sent, with a phone that an account holds
//   450105 "您已绑定手机号"           a phone bind of an account that has a phone
//   450106 "该微信已绑定其他账号"     a WeChat bind with an open id that another account holds
//   450107 "您已绑定其他微信"         a WeChat bind of an account that holds another open id
//   450108 "微信授权已失效，请重新授权" a WeChat login or bind whose access token the WeChat stand-in did
//                                   not issue for that open id, or issued more than two hours ago
//
// Blood pressure:
//   450601 (the reason)             "hv", "lv" or "hr" not one to three digits, outside systolic 40-300,
//                                   diastolic 20-200 or pulse 20-250 mmHg/min, or systolic not above
//                                   diastolic; the msg names the value to measure again
//
// Health circle:
//   470101 "圈子不存在"             the circle id is missing, not digits or unknown
//   470102 "动态不存在"             the post id is missing, not digits, unknown or of another circle
//   470103 "评论不存在"             the comment id is missing, not digits or unknown on that post
//   470104 "用户不存在"             the user id is missing, not digits or unknown
//   470105 "只能删除自己的动态"     deleting another user's post
//   470106 "只能删除自己的评论"     deleting another user's comment
//   470107 "评论内容不能为空"       an empty comment
//   470108 "评论内容不能超过1000字" a comment of more than 1,000 characters
//   470109 "回复的用户不存在"       "replier_id" neither "-1" nor a user who commented on the post
//   470110 "动态内容不能超过2000字" a post text of more than 2,000 characters
//   470111 "最多只能上传9张图片"    more than nine photos
//   470112 "图片不存在"             a photo path the image host does not hold
//   470113 "分页参数错误"           a page cursor or page number that is not digits
#pragma once

#include <string_view>

namespace bexo::server::status {

inline constexpr int kOk = 0;
inline constexpr int kBadSign = 400001;
inline constexpr int kBadParameter = 400002;
inline constexpr int kRequestIdReused = 400003;
inline constexpr int kNotFound = 404001;
inline constexpr int kBadMethod = 405001;
inline constexpr int kLoginAbnormal = 440101;
inline constexpr int kBadVerification = 450101;
inline constexpr int kTooManyCodes = 450102;
inline constexpr int kSignedInElsewhere = 450103;
inline constexpr int kPhoneTaken = 450104;
inline constexpr int kPhoneBound = 450105;
inline constexpr int kOpenIdTaken = 450106;
inline constexpr int kOtherOpenId = 450107;
inline constexpr int kWeChatTokenInvalid = 450108;
inline constexpr int kUnknownTask = 450201;
inline constexpr int kUnknownTarget = 450202;
inline constexpr int kAlreadyJoined = 450203;
inline constexpr int kNotJoined = 450204;
inline constexpr int kSignedInToday = 450205;
inline constexpr int kCoinTaken = 450206;
inline constexpr int kTargetNotMet = 450207;
inline constexpr int kBadDayCount = 450208;
inline constexpr int kBadSteps = 450209;
inline constexpr int kNoPhoneSteps = 450210;
inline constexpr int kNoTapCheckIn = 450211;
inline constexpr int kCheckInsDone = 450212;
inline constexpr int kSourceIsDevice = 450213;
inline constexpr int kOtherTarget = 450214;
inline constexpr int kReminderLimit = 450301;
inline constexpr int kHalfDayDone = 450301;  // the eye panel reads this one
inline constexpr int kUnknownReminder = 450302;
inline constexpr int kOthersReminder = 450303;
inline constexpr int kBadDays = 450304;
inline constexpr int kBadTime = 450305;
inline constexpr int kBadReminderStatus = 450306;
inline constexpr int kUnknownLabel = 450401;
inline constexpr int kUnknownDevice = 450501;
inline constexpr int kDeviceNotBound = 450502;
inline constexpr int kAlreadyBound = 490201;
inline constexpr int kBindRefused = 490202;
inline constexpr int kBadReading = 450601;
inline constexpr int kInviteEmpty = 460101;
inline constexpr int kInviteUnknown = 460102;
inline constexpr int kInviteOwn = 460103;
inline constexpr int kInviteUsed = 460104;
inline constexpr int kUnknownCircle = 470101;
inline constexpr int kUnknownPost = 470102;
inline constexpr int kUnknownComment = 470103;
inline constexpr int kUnknownUser = 470104;
inline constexpr int kOthersPost = 470105;
inline constexpr int kOthersComment = 470106;
inline constexpr int kEmptyComment = 470107;
inline constexpr int kCommentTooLong = 470108;
inline constexpr int kUnknownReplier = 470109;
inline constexpr int kPostTooLong = 470110;
inline constexpr int kTooManyPhotos = 470111;
inline constexpr int kUnknownPhoto = 470112;
inline constexpr int kBadPage = 470113;
inline constexpr int kBadAnswer = 480101;
inline constexpr int kBadNoticeType = 480201;
inline constexpr int kBadNoticePage = 480202;
inline constexpr int kInternal = 500001;
inline constexpr int kPkNoneLeft = 500101;
inline constexpr int kPkUnknownOpponent = 500102;
inline constexpr int kPkBadResult = 500103;

inline constexpr std::string_view kBadSignMsg = "签名错误";
inline constexpr std::string_view kNotFoundMsg = "接口不存在";
inline constexpr std::string_view kBadMethodMsg = "请求方法错误";
inline constexpr std::string_view kRequestIdReusedMsg = "请求标识已用于其他请求";
inline constexpr std::string_view kLoginAbnormalMsg = "登录异常，请重新登录";
inline constexpr std::string_view kBadVerificationMsg = "验证码错误或已过期";
inline constexpr std::string_view kSignedInElsewhereMsg =
    "您的帐号在另一台设备登录，您已被迫下线。如非本人操作，请重新登录。";
inline constexpr std::string_view kUnknownTaskMsg = "任务不存在";
inline constexpr std::string_view kUnknownTargetMsg = "目标不存在";
inline constexpr std::string_view kNotJoinedMsg = "您还没有领取该任务";
inline constexpr std::string_view kUnknownDeviceMsg = "设备不存在";
inline constexpr std::string_view kInternalMsg = "服务器内部错误";

}  // namespace bexo::server::status
