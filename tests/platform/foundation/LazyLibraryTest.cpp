/*
 * Reads the DT_NEEDED entries of the app's ELF binary to check that the on-demand libraries are
 * not linked at start-up. It then checks that fnd::LazyLibrary binds a symbol at its first call.
 * When the library or the symbol is missing, the process dies with a message naming it.
 */
#include "TestPaths.h"
#include "foundation/LazyLibrary.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The libraries an ELF executable names to be loaded with it (DT_NEEDED).
std::set<std::string> neededLibraries(const char* path) {
  // Opening at the end (ate) makes tellg report the file size. An unopenable file gives an empty
  // buffer, and the size check below then returns an empty set.
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(f ? std::size_t(f.tellg()) : 0);
  f.seekg(0);
  f.read(bytes.data(), std::streamsize(bytes.size()));
  std::set<std::string> out;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return out;
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  // Section header i starts at e_shoff + i * e_shentsize; it is copied out with memcpy to avoid
  // unaligned reads.
  auto section = [&](std::size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, bytes.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr dyn = section(i);
    if (dyn.sh_type != SHT_DYNAMIC) continue;
    // A dynamic section's sh_link names the string table that holds the library names. Each
    // DT_NEEDED d_val is an offset into that table.
    Elf64_Shdr strings = section(dyn.sh_link);
    for (std::size_t at = dyn.sh_offset; at + sizeof(Elf64_Dyn) <= dyn.sh_offset + dyn.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn d;
      std::memcpy(&d, bytes.data() + at, sizeof d);
      if (d.d_tag == DT_NEEDED) out.insert(bytes.data() + strings.sh_offset + d.d_un.d_val);
    }
  }
  return out;
}

}  // namespace

// Start-up loads only what the first screen needs: these are bound at their first call.
TEST(LazyLibraryTest, TheAppStartsWithoutTheLibrariesItLoadsOnDemand) {
  auto needed = neededLibraries(testpaths::appBinary().c_str());
  // libc always appears in a dynamically linked binary, so finding it shows the file was parsed
  // and the absences checked below are meaningful.
  ASSERT_TRUE(needed.count("libc.so.6")) << "cannot read " << testpaths::appBinary();
  for (const char* lazy : {"libSDL2-2.0.so.0", "libcurl.so.4", "libcrypto.so.3", "librsvg-2.so.2",
                           "libgdk_pixbuf-2.0.so.0"})
    EXPECT_FALSE(needed.count(lazy)) << lazy;
}

TEST(LazyLibraryTest, BindsOnFirstCallAndStopsWithTheReasonWhenALibraryIsMissing) {
  // Constructing is constexpr and loads nothing; the library is opened when symbol() is first
  // called.
  constexpr fnd::LazyLibrary z("libz.so.1");
  auto version = reinterpret_cast<const char* (*)()>(z.symbol("zlibVersion"));
  ASSERT_TRUE(version);
  EXPECT_EQ(version()[0], '1');
  // EXPECT_DEATH runs the statement in a child process, so the abort it expects does not end the
  // test run.
  EXPECT_DEATH(fnd::LazyLibrary("libno-such-library.so.9").symbol("f"), "cannot load libno-such-library.so.9");
  EXPECT_DEATH(z.symbol("no_such_function"), "libz.so.1 has no no_such_function");
}
