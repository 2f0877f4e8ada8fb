#pragma once
// Telephony and device identity: what the phone would say about itself.
//
// - Carrier name: a setting, none (the empty text) by default. BEXO_CARRIER sets it for a run
//   ("中国移动"); setCarrierName overrides both.
// - Vendor identifier: an upper-case UUID text ("9F1C2A4E-…") generated on first use and kept in
//   <home>/System/identifierForVendor, so it stays the same across calls and restarts of one home.
// - Machine identifier: the kernel's machine name (uname, e.g. "x86_64").
// - System version: the leading "major.minor" of the kernel release ("6.1" for "6.1.0-18-amd64"),
//   a number like a phone's system version. BEXO_SYSTEM_VERSION or setSystemVersion override it.
#include <optional>
#include <string>

namespace svc::Device {

std::string carrierName();
// nullopt returns to BEXO_CARRIER or none.
void setCarrierName(std::optional<std::string> name);

// Thread-safe. Generated and stored on first call for the current home.
std::string identifierForVendor();

std::string machine();

std::string systemVersion();
// nullopt returns to BEXO_SYSTEM_VERSION or the kernel's.
void setSystemVersion(std::optional<std::string> version);

// Tests: forget the settings and the identifier read from the home (the file stays).
void reset();

}  // namespace svc::Device
