// Coins: the record lists and the shop's pages.
//  - GET /rest/3.0/incentive/earn/ and /rest/3.0/incentive/consumption/ {pn}: ten coin records a page,
//    newest first, [{"coin_title", "item_coin", "record_time"}] (`item_coin` a number, negative for a
//    spend; `record_time` "yyyyMMddHHmmss", China time). They are the records that make up the total.
//    Refusal: 400002 a "pn" missing or not digits.
//  - GET /rest/3.0/goods/list/ {token, coin}: the shop "兑换商城" (HTML, unsigned): the account's coins
//    and the goods, each linking to its page /rest/3.0/goods/<id>/; /rest/3.0/goods/records/ {token}:
//    "兑换记录", the user's exchanges, newest first (each wrote a spend record of its price).
//    An unknown token gets the page asking to sign in again.
//  - GET /rest/3.0/goods/<id>/ {token}: the goods, its price and the user's coins, with the form
//    "兑换" while the coins cover the price. POST to the same address with the form's one-time
//    "form_token" exchanges the goods once: the price is taken from the coins (never below zero),
//    spent as "兑换<name>", and the exchange recorded; the reply says so ("兑换成功"), or shows the
//    goods page again with why nothing was exchanged (too few coins; a lapsed or unknown form). The
//    same form sent again (its reply lost) gets the first answer again and exchanges nothing.
//  - GET /page/coin/gain_coin.html: "如何获得金币", the ways to earn coins.
#include "Accounts.h"
#include "FormTokens.h"
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace bexo::server {

namespace {

constexpr std::int64_t kPageSize = 10;
constexpr std::size_t kMaxPageDigits = 9;

enum class Direction { Earned, Spent };

Reply records(Call& call, Context& ctx, Direction direction) {
  const std::string& pn = call.param("pn");
  if (pn.empty() || !isDigits(pn)) return Reply::envelope(status::kBadParameter, "分页参数错误");
  if (pn.size() > kMaxPageDigits) return Reply::ok(nlohmann::json::array());
  std::int64_t page = std::stoll(pn);
  return Reply::ok(ctx.store.transact([&](Db& db) {
    nlohmann::json list = nlohmann::json::array();
    auto st = db.query(direction == Direction::Earned
                           ? "SELECT reason, coin, time FROM coin_records WHERE user_id = ? AND coin > 0 "
                             "ORDER BY time DESC, id DESC LIMIT ? OFFSET ?"
                           : "SELECT reason, coin, time FROM coin_records WHERE user_id = ? AND coin < 0 "
                             "ORDER BY time DESC, id DESC LIMIT ? OFFSET ?",
                       call.userId, kPageSize, page * kPageSize);
    while (st.step()) {
      list.push_back({{"coin_title", st.text(0)}, {"item_coin", st.i64(1)}, {"record_time", chinaTimeDigits(st.i64(2))}});
    }
    return list;
  }));
}

// "yyyy-MM-dd HH:mm" in China time.
std::string shownTime(std::int64_t epochSeconds) {
  std::string d = chinaTimeDigits(epochSeconds);
  return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + " " + d.substr(8, 2) + ":" + d.substr(10, 2);
}

std::string tokenQuery(const Call& call) { return "?token=" + percentEncode(call.param("token")); }

// The page's body for the token's user, or nothing when the token names nobody.
template <class F>
std::optional<std::string> forUser(Call& call, Context& ctx, F&& body) {
  return ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    std::int64_t userId = 0;
    if (lookupToken(db, call.param("token"), userId) != TokenState::Valid) return std::nullopt;
    return body(db, userId);
  });
}

// The coins' picture: the icon of the coin messages.
constexpr std::string_view kCoinPicture = "/u/message/11.png";

// `body` is the page's cards; the sign-in notice when there is none.
Reply userPage(std::string_view title, const std::optional<std::string>& body) {
  return Reply::html(htmlCardsPage(title, kCoinPicture, body ? *body : htmlCard(signInAgainHtml())));
}

std::string coinLine(std::int64_t coins) {
  return htmlCard("<p style=\"text-align:center; color:#7c59c4; font-size:20px\"><b>我的金币：" +
                  std::to_string(coins) + "</b></p>");
}

Reply shop(Call& call, Context& ctx) {
  return userPage("兑换商城", forUser(call, ctx, [&](Db& db, std::int64_t userId) {
                    std::string items;
                    auto st = db.query("SELECT id, name, coin FROM goods ORDER BY position, id");
                    while (st.step()) {
                      items += "<li><a href=\"/rest/3.0/goods/" + std::to_string(st.i64(0)) + "/" +
                               htmlEscape(tokenQuery(call)) + "\">" + htmlEscape(st.text(1)) + "</a>：" +
                               std::to_string(st.i64(2)) + " 金币</li>";
                    }
                    return coinLine(coinsOf(db, userId)) + htmlCard("<ul>" + items + "</ul>");
                  }));
}

struct Goods {
  std::int64_t id = 0;
  std::string name;
  std::int64_t price = 0;
  std::string description;
};

std::optional<Goods> goodsOf(Db& db, std::int64_t id) {
  auto st = db.query("SELECT name, coin, description FROM goods WHERE id = ?", id);
  if (!st.step()) return std::nullopt;
  return Goods{id, st.text(0), st.i64(1), st.text(2)};
}

std::string exchangePurpose(const Goods& goods) { return "goods:" + std::to_string(goods.id); }

// The goods page for the user: `notice` (already safe HTML) first, the form while the coins do.
std::string goodsBody(Call& call, Db& db, std::int64_t userId, std::int64_t now, const Goods& goods,
                      const std::string& notice) {
  const std::int64_t coins = coinsOf(db, userId);
  std::string html = (notice.empty() ? "" : htmlCard(notice)) +
                     htmlCard("<p style=\"color:#f08a24; font-size:20px\"><b>兑换价格：" +
                              std::to_string(goods.price) + " 金币</b></p><p>" + htmlEscape(goods.description) +
                              "</p>") +
                     coinLine(coins);
  if (coins < goods.price)
    return html + htmlCard("<p>金币不足，还差" + std::to_string(goods.price - coins) + "金币。</p>");
  const std::string action = "/rest/3.0/goods/" + std::to_string(goods.id) + "/" + tokenQuery(call);
  return html + htmlCard("<form method=\"post\" action=\"" + htmlEscape(action) +
                         "\"><input type=\"hidden\" name=\"form_token\" value=\"" +
                         htmlEscape(issueFormToken(db, userId, exchangePurpose(goods), now)) +
                         "\"><button type=\"submit\">兑换</button></form>" +
                         htmlNote("兑换后请到社区健康服务站出示兑换记录领取。"));
}

Reply goodsPage(Call& call, Context& ctx) {
  const std::int64_t now = ctx.now();
  auto goods = ctx.store.transact([&](Db& db) { return goodsOf(db, call.pathId("id")); });
  if (!goods) return missingPage();
  return userPage(goods->name, forUser(call, ctx, [&](Db& db, std::int64_t userId) {
                    return goodsBody(call, db, userId, now, *goods, "");
                  }));
}

Reply exchange(Call& call, Context& ctx) {
  const std::int64_t now = ctx.now();
  auto goods = ctx.store.transact([&](Db& db) { return goodsOf(db, call.pathId("id")); });
  if (!goods) return missingPage();
  std::int64_t userId = 0, left = 0;
  bool exchanged = false;
  // The whole page is made in the transaction: it is the answer a repeat of the form gets.
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    if (lookupToken(db, call.param("token"), userId) != TokenState::Valid) return std::nullopt;
    const std::string& formToken = call.param("form_token");
    const FormTokenUse use = useFormToken(db, formToken, userId, exchangePurpose(*goods), now);
    if (use.kind == FormTokenUse::Kind::Repeat) return use.answer;
    std::string refusal;
    if (use.kind == FormTokenUse::Kind::Refused)
      refusal = "这次兑换已经提交过了，请勿重复提交。";
    else if (coinsOf(db, userId) < goods->price)
      refusal = "金币不足，兑换失败。";
    std::string html;
    if (!refusal.empty()) {
      html = htmlCardsPage(goods->name, kCoinPicture,
                           goodsBody(call, db, userId, now, *goods, "<p><b>" + refusal + "</b></p>"));
    } else {
      addCoins(db, userId, -goods->price, "兑换" + goods->name, now);
      db.query("INSERT INTO goods_exchanges (user_id, goods_id, coin, time) VALUES (?, ?, ?, ?)", userId, goods->id,
               goods->price, now)
          .run();
      left = coinsOf(db, userId);
      exchanged = true;
      html = htmlCardsPage("兑换成功", kCoinPicture,
                           htmlCard("<p>已兑换" + htmlEscape(goods->name) + "，花费" + std::to_string(goods->price) +
                                    "金币。</p>" + htmlNote("请到社区健康服务站出示兑换记录领取。")) +
                               coinLine(left));
    }
    if (use.kind == FormTokenUse::Kind::First) keepFormAnswer(db, formToken, html);
    return html;
  });
  if (!page) return userPage(goods->name, std::nullopt);
  if (exchanged)
    ctx.log.detail("exchange of user " + std::to_string(userId) + ": goods " + std::to_string(goods->id) + " for " +
                  std::to_string(goods->price) + " coins, " + std::to_string(left) + " left");
  return Reply::html(std::move(*page));
}

Reply exchangeRecords(Call& call, Context& ctx) {
  return userPage("兑换记录", forUser(call, ctx, [&](Db& db, std::int64_t userId) {
                    std::string items;
                    auto st = db.query(
                        "SELECT g.name, e.coin, e.time FROM goods_exchanges e JOIN goods g ON g.id = e.goods_id "
                        "WHERE e.user_id = ? ORDER BY e.time DESC, e.id DESC",
                        userId);
                    while (st.step()) {
                      items += "<li>" + htmlEscape(st.text(0)) + "：" + std::to_string(st.i64(1)) + " 金币，" +
                               shownTime(st.i64(2)) + "</li>";
                    }
                    return htmlCard(items.empty() ? std::string("<p>暂无兑换记录</p>") : "<ul>" + items + "</ul>");
                  }));
}

Reply gainCoinPage(Call&, Context&) {
  std::string body =
      "<ul>"
      "<li>每日签到：连续签到每天可得5到20金币</li>"
      "<li>完成任务：每天达成任务目标，第二天可领取任务奖励</li>"
      "<li>每日首次发布动态：5金币</li>"
      "<li>完善个人信息：5金币（一次）</li>"
      "<li>邀请好友：好友填写您的邀请码，您可获得" + std::to_string(tasks::kInviterCoin) + "金币，每日最多" +
      std::to_string(tasks::kInviterDailyCoin) + "金币；好友可获得" + std::to_string(tasks::kInviteeCoin) + "金币</li>"
      "</ul><p>金币可在兑换商城兑换礼品。</p>";
  return Reply::html(htmlCardsPage("如何获得金币", kCoinPicture, htmlCard(body)));
}

}  // namespace

std::string signInAgainHtml() { return "<p>登录信息已失效，请重新登录Bexo后再打开本页。</p>"; }

void addCoinResource(Router& router) {
  router.api("GET", "/rest/3.0/incentive/earn/", Auth::User,
             [](Call& call, Context& ctx) { return records(call, ctx, Direction::Earned); });
  router.api("GET", "/rest/3.0/incentive/consumption/", Auth::User,
             [](Call& call, Context& ctx) { return records(call, ctx, Direction::Spent); });
  router.page("/rest/3.0/goods/list/", shop);
  router.page("/rest/3.0/goods/records/", exchangeRecords);
  router.page("/rest/3.0/goods/{id}/", Access::Write, goodsPage);  // a form token
  router.form("/rest/3.0/goods/{id}/", exchange);
  router.page("/page/coin/gain_coin.html", gainCoinPage);
}

}  // namespace bexo::server
