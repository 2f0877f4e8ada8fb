// What pictures cost the stand-in server's image host, the server held to one core: the upload of a
// 12-megapixel phone photo, of the heaviest pictures it still takes (40 megapixels; a JPEG of 100
// scans, each visiting every block) and of a scan bomb (a 6000 x 6000 grey JPEG of one DC scan and
// 800 repeats of its AC scan, some 100 KB), each the median of three; then the latency of fresh
// requests, each on a new connection, alone and while 8 clients upload the bomb (and, for
// comparison, the heaviest JPEG taken) over and over; and the server's peak memory.
//
//   bench_picture_upload [--server PATH] [--cpu N]
//
// Budgets: the photo in 0.5 s, any picture taken in 3 s, a fresh request beside the bombs in 2 s.
// It exits with 1 when one is missed. It starts its own bexo-server (PATH, default
// ../server/bexo-server next to this program) on a free port with a temporary database and the
// demo world, pinned to CPU N (default: the last), and only ever talks to 127.0.0.1.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "JpegMaker.h"
#include "UploadForm.h"

namespace {

using bexo::testing::JpegColour;
using bexo::testing::JpegScans;
using bexo::testing::makeJpeg;
using bexo::testing::makeScanBomb;
using bexo::testing::base64;
using Clock = std::chrono::steady_clock;

constexpr const char* kFormSecret = bexo::testing::kUploadFormSecret;

struct Uploader {
  int port = 0;
  std::string token, folder;

  // The HTTP status of one upload (0: no reply) and its message.
  std::pair<int, std::string> upload(const std::string& name, const std::string& data) const {
    const std::string key = folder + name;
    nlohmann::json fields = {{"bucket", "flhzyi"}, {"save-key", key}, {"expiration", 4102444800}};
    std::string policy = base64(fields.dump());
    httplib::MultipartFormDataItems items = {{"policy", policy, "", ""},
                                             {"signature", bench::raw::md5(policy + "&" + kFormSecret), "", ""},
                                             {"save-key", key, "", ""},
                                             {"token", token, "", ""},
                                             {"file", data, "photo.jpg", "image/jpeg"}};
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120);
    client.set_write_timeout(120);
    auto res = client.Post("/upload/flhzyi", items);
    if (!res) return {0, "no reply"};
    auto body = nlohmann::json::parse(res->body, nullptr, false);
    return {res->status, body.is_object() ? body.value("message", "") : res->body};
  }
};

// Something like a photo: smooth light with fine noise, so that it compresses as photos do.
std::uint32_t photoPixel(int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  int noise = static_cast<int>(h >> 28) - 8;
  auto channel = [&](int base) { return static_cast<std::uint32_t>(std::clamp(base + noise, 0, 255)); };
  return channel(80 + x / 32 % 120) << 16 | channel(60 + y / 24 % 140) << 8 | channel(120 + (x + y) / 64 % 90);
}

std::string flatPng(int w, int h) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  gdk_pixbuf_fill(pb, 0x336699FF);
  gchar* buf = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pb, &buf, &size, "png", nullptr, nullptr);
  std::string out(buf, size);
  g_free(buf);
  g_object_unref(pb);
  return out;
}

double fresh(int port, long& errors) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30);
  auto start = Clock::now();
  auto res = client.Get("/rest/3.0/activity/list/");
  if (!res || res->status != 200) ++errors;
  return bench::msSince(start);
}

long peakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary =
      (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "server" / "bexo-server").string();
  int cpu = static_cast<int>(std::thread::hardware_concurrency()) - 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i];
    if (arg == "--server") binary = argv[i + 1];
    else if (arg == "--cpu") cpu = std::atoi(argv[i + 1]);
  }

  // The server inherits the one CPU; this program then takes all of them back.
  cpu_set_t all, one;
  sched_getaffinity(0, sizeof all, &all);
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  sched_setaffinity(0, sizeof one, &one);
  bench::ServerProcess server(bench::freshTempDir("bexo-pictures"), {}, binary);
  sched_setaffinity(0, sizeof all, &all);
  if (!server.port) {
    std::fprintf(stderr, "bench_picture_upload: could not start %s\n", binary.c_str());
    return 1;
  }

  Uploader uploader{server.port, "", ""};
  {
    httplib::Client setup("127.0.0.1", server.port);
    bench::raw::Params p{{"phone", "13800000000"}, {"verification", "123456"}};
    auto res = setup.Post("/rest/3.0/user/login/phone/?phone=13800000000&verification=123456",
                          {{"sign", bench::raw::sign("POST", server.address() + "/rest/3.0/user/login/phone/", p)}},
                          "", "application/x-www-form-urlencoded");
    auto body = res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    if (!body.is_object() || body.value("status", -1) != 0) {
      std::fprintf(stderr, "bench_picture_upload: demo sign-in failed\n");
      return 1;
    }
    uploader.token = body["result"]["token"];
    std::string id = std::to_string(body["result"]["user_id"].get<long long>());
    uploader.folder = "/u/" + bench::raw::md5(id).substr(0, 2) + "/" + id + "/bench/";
  }

  const struct Picture {
    const char* what;
    std::string data;
    bool taken;
    double budgetMs;
  } pictures[] = {
      {"12-megapixel phone photo (4000 x 3000 JPEG)",
       makeJpeg(4000, 3000, JpegScans::Baseline, JpegColour::Rgb, photoPixel), true, 500},
      {"12-megapixel progressive photo", makeJpeg(4000, 3000, JpegScans::Simple, JpegColour::Rgb, photoPixel), true,
       500},
      {"40-megapixel grey JPEG of 100 scans", makeScanBomb(6320, 6320, 100), true, 3000},
      {"40-megapixel progressive photo", makeJpeg(7300, 5470, JpegScans::Simple, JpegColour::Rgb, photoPixel), true,
       3000},
      {"40-megapixel PNG", flatPng(7300, 5470), true, 3000},
      {"scan bomb: 6000 x 6000 grey JPEG of 801 scans", makeScanBomb(6000, 6000, 801), false, 3000},
  };
  bool met = true;
  int n = 0;
  for (const Picture& p : pictures) {
    std::vector<double> ms;
    std::pair<int, std::string> answer;
    for (int i = 0; i < 3; ++i) {
      auto start = Clock::now();
      answer = uploader.upload("p" + std::to_string(n++) + ".jpg", p.data);
      ms.push_back(bench::msSince(start));
    }
    bool ok = (answer.first == 200) == p.taken && bench::medianMs(ms) <= p.budgetMs;
    met = met && ok;
    std::printf("%-48s %8zu bytes: %s, median %7.1f ms (budget %.0f ms), server peak %.0f MB%s\n", p.what,
                p.data.size(), answer.first == 200 ? "taken" : ("refused: " + answer.second).c_str(),
                bench::medianMs(ms), p.budgetMs, peakKb(server.pid) / 1024.0, ok ? "" : "  MISSED");
  }

  long errors = 0;
  auto freshRound = [&](const char* when, const std::string* load, double budgetMs) {
    std::atomic<bool> stop{false};
    std::atomic<long> uploads{0};
    std::vector<std::thread> loaders;
    for (int t = 0; load && t < 8; ++t) {
      loaders.emplace_back([&, t] {
        for (int i = 0; !stop; ++i) {
          uploader.upload("load" + std::to_string(t) + "-" + std::to_string(i) + ".jpg", *load);
          ++uploads;
        }
      });
    }
    if (load) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> ms;
    for (int i = 0; i < 10; ++i) {
      ms.push_back(fresh(server.port, errors));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop = true;
    for (auto& t : loaders) t.join();
    std::sort(ms.begin(), ms.end());
    bool ok = budgetMs == 0 || ms.back() <= budgetMs;
    met = met && ok;
    std::string budget = budgetMs ? "budget " + std::to_string(static_cast<int>(budgetMs)) + " ms; " : "";
    std::printf("fresh request %s: p50 %.1f ms, max %.1f ms (%s%ld uploads meanwhile)%s\n", when, ms[ms.size() / 2],
                ms.back(), budget.c_str(), uploads.load(), ok ? "" : "  MISSED");
  };
  freshRound("alone", nullptr, 2000);
  freshRound("while 8 clients upload the scan bomb", &pictures[5].data, 2000);
  freshRound("while 8 clients upload the 100-scan JPEG", &pictures[2].data, 0);
  if (errors) std::printf("fresh requests: %ld errors\n", errors);
  std::printf("server peak memory: %.0f MB\n", peakKb(server.pid) / 1024.0);
  return met && !errors ? 0 : 1;
}
