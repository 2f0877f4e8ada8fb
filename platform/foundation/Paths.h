#pragma once
// Where the app keeps its files. The home is chosen once at start-up (--home or BEXO_HOME,
// default ~/.local/share/bexo); Documents, Caches and the user defaults live under it.
#include <filesystem>
#include <string>

namespace fnd::Paths {

// Sets the home explicitly (the --home option and tests); creates it when missing. An empty path
// goes back to the default (BEXO_HOME, else ~/.local/share/bexo).
void setHome(const std::filesystem::path& home);
std::filesystem::path home();
std::filesystem::path documents();  // <home>/Documents, created on demand
std::filesystem::path caches();     // <home>/Caches, created on demand
// The bundle's resource folder (Resources/ of the source tree, or BEXO_RESOURCES).
std::filesystem::path resources();

}  // namespace fnd::Paths
