#pragma once
// The image storage every upload of the app goes to: the circle's photos and the avatar.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kQVUploadBucket = "flhzyi";
inline constexpr const char* kQVUploadFormSecret = "Qw8rVm2kZt6Hx1Pn/Lc9Ej4sDy0=";

// Where a picture is stored: "/u/<md5 prefix>/<user id>/m/<yyyyMM>/<yyyyMMddHHmmssSSS>.<extension>"
// in the device's zone, the extension naming what the data is ("png", "jpg"). A millisecond already
// handed out in this process moves on to the next free one, so two pictures never share a path.
std::string QVUploadSaveKey(int64_t userID, double date, std::string_view extension = "png");
