// Each resource file adds its routes here; BexoServer calls them all.
#pragma once

#include "Router.h"

#include <string_view>

namespace bexo::server {

void addUserResource(Router& router);     // verification codes, sign-in, push registration, binding
void addInviteResource(Router& router);   // invite codes
// image host, "!portrait" thumbnails, form upload; `pictureMemory` bytes of stored pictures kept in memory
void addImageHost(Router& router, std::size_t pictureMemory);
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

// The pages look like the app: on a pale page, a header in the app's purple with the title (under
// a picture of the image host when one is given), then white rounded cards. Only the inline styles
// the app's web view reads are used. `title` and `picture` are escaped here, HTML must already be safe.
// A page whose body is one card.
std::string htmlPage(std::string_view title, std::string_view bodyHtml);
// A page of the cards given (htmlCard), under a header with `picture` ("" for none) and
// `headerHtml` below the title.
std::string htmlCardsPage(std::string_view title, std::string_view picture, std::string_view cardsHtml,
                          std::string_view headerHtml = {});
std::string htmlCard(std::string_view innerHtml);
// A card's heading, in the app's colour.
std::string htmlSection(std::string_view escapedText);
// Quieter text (dates, hints), smaller and grey.
std::string htmlNote(std::string_view escapedText);
// A picture of the image host, `size` points wide and high, rounded.
std::string htmlPicture(std::string_view path, int size, std::string_view alt = {});
// The page answered for an id that names nothing (HTTP 404).
Reply missingPage();
// The body of a user's page opened with a token that names nobody.
std::string signInAgainHtml();

}  // namespace bexo::server
