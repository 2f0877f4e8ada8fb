#include "Mine/Profile/QVServerProfile.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVReplyStatus.h"
#include "foundation/UserDefaults.h"

const fnd::Fields<QVServerProfile>& QVServerProfile::mapping() {
  static const fnd::Fields<QVServerProfile> fields{
      {"user_name", &QVServerProfile::user_name}, {"portrait", &QVServerProfile::portrait},
      {"sex", &QVServerProfile::sex},             {"birthday", &QVServerProfile::birthday},
      {"height", &QVServerProfile::height},       {"weight", &QVServerProfile::weight},
  };
  return fields;
}

void QVServerProfile::read(std::function<void(const QVServerProfile&)> done) {
  QVHTTPSessionManager::GETWithPath(
      kPath, {{"token", QVAccount::currentToken()}}, false, false, true,
      [done = std::move(done)](const net::TaskPtr&, const fnd::Json& reply) {
        const fnd::Json* result = fnd::member(reply, "result");
        if (!QVReplyStatus::succeeded(reply) || !result || !result->is_object()) return;
        QVServerProfile profile;
        fnd::mapInto(profile, *result, fnd::KeyBy::name);
        // Kept for the next start too; a home that cannot keep it still shows it now.
        if (!profile.user_name.empty()) fnd::UserDefaults::standard().setString("user_name", profile.user_name);
        if (done) done(profile);
      },
      [](const net::TaskPtr&, const net::Error&) {});
}
