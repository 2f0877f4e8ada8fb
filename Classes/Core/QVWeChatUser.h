#pragma once
// Who WeChat says the user is: its "/sns/userinfo" reply, read by both WeChat roads (the sign-in
// and the binding on the settings page).
#include <nlohmann/json.hpp>

#include <string>

#include "foundation/Mapper.h"

struct QVWeChatUser {
  std::string openId;                  // "openid"
  std::string nickname;                // "nickname"
  fnd::Json sex = fnd::Json("");       // "sex", handed on as it came ("" when absent)
  std::string portrait;                // "headimgurl"

  static const fnd::Fields<QVWeChatUser>& mapping() {
    using M = QVWeChatUser;
    static const fnd::Fields<M> fields{
        {"openId", "openid", &M::openId},
        {"nickname", &M::nickname},
        {"sex", &M::sex},
        {"portrait", "headimgurl", &M::portrait},
    };
    return fields;
  }
};
