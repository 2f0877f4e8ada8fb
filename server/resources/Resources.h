// Each resource file adds its routes here; BexoServer calls them all.
#pragma once

#include "Router.h"

#include <string_view>

namespace bexo::server {

void addUserResource(Router& router);     // verification codes, sign-in, push registration, binding
void addInviteResource(Router& router);   // invite codes
void addImageHost(Router& router);        // image host, "!portrait" thumbnails, form upload
void addWeChatStandIn(Router& router);    // the WeChat open platform's two calls
void addMessageResource(Router& router);  // circle posts: detail, publishing, deleting
void addCircleResource(Router& router);   // circles, feeds, a user's posts and circles
void addCommentResource(Router& router);  // comments on posts
void addPraiseResource(Router& router);   // praises of posts
void addNoticeResource(Router& router);   // circle notices
void addSharePage(Router& router);        // the page a shared post links to
void addPages(Router& router);            // the server's web pages
void addTaskHomeResource(Router& router);  // joined tasks, banners, status flags, daily sign-in
void addReminderResource(Router& router);  // weekly reminders of joined tasks
void addTaskLibraryResource(Router& router);  // the library, target groups, joining, target change
void addHabitLabelResource(Router& router);   // habit labels and their suggested tasks
void addProfileResource(Router& router);      // the wizard's profile, the editors' fields, the completion save
void addCoinResource(Router& router);         // coin records, the shop's pages, how to earn coins
void addReportResource(Router& router);       // the all-in-one station's measurement reports (pages)
void addTaskDataResource(Router& router);     // a task's summary, day records, coins, quitting, steps
void addDeviceResource(Router& router);       // data sources, partner binding and its pages
void addCheckInResource(Router& router);      // the panels' tap check-in
void addPkResource(Router& router);           // the PK arena's quota, opponents and results
void addDiscoveryResource(Router& router);      // the discovery reply
void addQuestionnaireResource(Router& router);  // the constitution questionnaire and its letters
void addSystemNoticeResource(Router& router);   // notice lists by type, the message list, feedback
void addDiscoveryPages(Router& router);         // pages of the discovery services and questionnaires
void addPartnerScene(Router& router);           // the diet partner's scene documents (unsigned)
void addBloodPressureResource(Router& router);  // meter readings, their history and the hand-record page
void addScanPages(Router& router);              // the pages scanned device codes open

// Whether the WeChat stand-in issued `accessToken` for `openId` and it has not yet expired.
bool wechatTokenValid(Db& db, const std::string& accessToken, const std::string& openId, std::int64_t now);

// A page with a <title>; `title` is escaped here, `bodyHtml` must already be safe.
std::string htmlPage(std::string_view title, std::string_view bodyHtml);
// The page answered for an id that names nothing (HTTP 404).
Reply missingPage();
// The body of a user's page opened with a token that names nobody.
std::string signInAgainHtml();

}  // namespace bexo::server
