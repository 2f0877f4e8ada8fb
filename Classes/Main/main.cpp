// bexo-app: until the app's own screens land, the hosts run with an empty setup (--demo shows
// the platform's demo screen).
#include "host/Run.h"

int main(int argc, char** argv) {
  return host::run(argc, argv, [](host::AppContext&) {});
}
