#pragma once
// A mainland mobile number's digits: the fields that take one (sign-in, binding) take no more.
#include <cstddef>

inline constexpr std::size_t kMobileNumberLength = 11;
