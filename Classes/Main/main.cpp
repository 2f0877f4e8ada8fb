#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) {
      std::puts("usage: bexo-app [--home DIR] [--headless --script FILE]");
      return 0;
    }
  std::puts("bexo-app: the app has no screens yet");
  return 0;
}
