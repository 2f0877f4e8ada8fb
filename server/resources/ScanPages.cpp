// The pages a scanned device code opens (HTML, unsigned, "token" in the query):
//   /rest/3.0/device/aio/<id>/scan/?v=...   an all-in-one health station
//   /rest/3.0/<a>/<b>/scan/?v=...           any other device, by kind and number
// Each shows the device's name as its title and, as text, the fields of the code, "v" and the
// other query parameters (never the token). An id nobody knows still gets a page; an unknown or
// missing token gets a page that asks to sign in. Everything from the address is escaped: a code
// is text from outside.
#include "Accounts.h"
#include "Resources.h"

namespace bexo::server {

namespace {

struct KnownDevice {
  std::string_view kind, number, name;
};

// The devices the sample codes name.
constexpr KnownDevice kAio = {"aio", "1001", "社区健康一体机"};
constexpr KnownDevice kDevices[] = {{"bp", "37", "37血压计"}};

bool signedIn(const Call& call, Context& ctx) {
  return ctx.store.transact([&](Db& db) {
    std::int64_t userId = 0;
    return lookupToken(db, call.param("token"), userId) == TokenState::Valid;
  });
}

std::string line(std::string_view label, std::string_view value) {
  return "<p>" + htmlEscape(label) + "：" + htmlEscape(value) + "</p>";
}

// The code's own values: "v" and every other parameter but the token, in key order.
std::string values(const Call& call) {
  std::string html = line("测量值（v）", call.has("v") ? call.param("v") : std::string("无"));
  std::string others;
  for (const auto& [key, value] : call.params) {
    if (key == "v" || key == "token") continue;
    others += "<li>" + htmlEscape(key) + " = " + htmlEscape(value) + "</li>";
  }
  if (!others.empty()) html += "<p>其他参数：</p><ul>" + others + "</ul>";
  return html;
}

Reply scanPage(const Call& call, Context& ctx, std::string_view name, std::string fields) {
  if (!signedIn(call, ctx)) return Reply::html(htmlPage(name, "<p>请先登录Bexo，再扫码查看设备数据。</p>"));
  return Reply::html(htmlCardsPage(name, "", htmlCard(line("设备", name) + fields) + htmlCard(values(call))));
}

Reply aioScan(Call& call, Context& ctx) {
  const std::string& id = call.pathArgs["id"];
  std::string_view name = id == kAio.number ? kAio.name : std::string_view("健康一体机");
  return scanPage(call, ctx, name, line("一体机编号", id));
}

Reply deviceScan(Call& call, Context& ctx) {
  const std::string& kind = call.pathArgs["a"];
  const std::string& number = call.pathArgs["b"];
  std::string_view name = "未知设备";
  for (const KnownDevice& d : kDevices) {
    if (d.kind == kind && d.number == number) name = d.name;
  }
  return scanPage(call, ctx, name, line("设备类型", kind) + line("设备编号", number));
}

}  // namespace

void addScanPages(Router& router) {
  router.page("/rest/3.0/device/aio/{id:text}/scan/", aioScan);
  router.page("/rest/3.0/{a:text}/{b:text}/scan/", deviceScan);
}

}  // namespace bexo::server
