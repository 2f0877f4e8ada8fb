// The window's renderer by what the machine offers: SDL's software renderer where GL would draw
// on the CPU, GL where a GPU draws.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/WindowHost.h"

TEST(RendererChoiceTest, GLOnTheCPUIsToldByItsRendererName) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa DRI swrast", true},
      {"Software Rasterizer", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Intel(R) UHD Graphics)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(host::isSoftwareGL(c.renderer), c.software) << c.renderer;
}

TEST(RendererChoiceTest, ADisplayWithoutDirectRenderingGivesGLNoGPU) {
  struct Case {
    std::set<std::string> extensions;
    bool gpu;
  };
  const Case cases[] = {
      {{"GLX", "MIT-SHM", "XInputExtension", "RANDR"}, false},  // a virtual display (Xvfb)
      {{}, false},
      {{"GLX", "MIT-SHM", "DRI3", "Present"}, true},
      {{"GLX", "DRI2"}, true},
      {{"GLX", "NV-GLX"}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::displayMayOfferGPU([&](const char* name) { return c.extensions.count(name) > 0; }), c.gpu)
        << c.extensions.size();
}
