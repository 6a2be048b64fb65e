// The sponsor's "check and publish" of a whole contest against a running `zorvant serve`: every log of a
// folder sent and confirmed through the upload pages, a few entrants at a time, then the sponsor's publish
// request timed, and the server's peak memory during it read from /proc (its peak reset just before).
//
// usage: zorvant_serve_publish --port PORT --pid SERVER_PID --key SPONSOR_KEY --logs FOLDER [--at-once N]
//                              [--rounds N] [--host HOST]
// Prints "sent LOGS SECONDS" once the logs are in, then a line "publish LOGS SECONDS PEAK_KB" a round: each
// round publishes again, replacing the last round's publication. Exits 1 when a log was not taken or a
// publish failed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/serve/entrant.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The server's peak resident memory, in kB, since it was last reset.
long PeakKb(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Resets the peak to what the server holds now: what it reaches during the publish is the publish's.
bool ResetPeak(const std::string& pid) {
  std::ofstream clear("/proc/" + pid + "/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args = {{"--host", "127.0.0.1"}, {"--at-once", "8"}, {"--rounds", "3"}};
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  if (!args.count("--port") || !args.count("--pid") || !args.count("--key") || !args.count("--logs")) {
    std::cerr << "usage: zorvant_serve_publish --port PORT --pid SERVER_PID --key SPONSOR_KEY --logs FOLDER "
                 "[--at-once N] [--rounds N] [--host HOST]\n";
    return 2;
  }
  const std::string host = args["--host"], pid = args["--pid"];
  const int port = std::stoi(args["--port"]);
  const std::size_t atOnce = std::stoul(args["--at-once"]);
  const int rounds = std::stoi(args["--rounds"]);

  // The server may print its address a moment before it answers.
  for (int tries = 0; serve::testing::Browser(host, port).Get("/").status != 200; ++tries) {
    if (tries == 100) {
      std::cerr << "zorvant_serve_publish: no answer on port " << port << "\n";
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(args["--logs"])) {
    if (entry.is_regular_file()) names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());

  // Each entrant reads their own file as they send it: the sender holds a few logs at a time, not the
  // contest.
  std::atomic<std::size_t> next{0}, refused{0};
  const auto began = Clock::now();
  std::vector<std::thread> senders;
  for (std::size_t t = 0; t < atOnce; ++t) {
    senders.emplace_back([&] {
      for (std::size_t i = next++; i < names.size(); i = next++) {
        std::ifstream in(names[i], std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        serve::testing::Browser browser(host, port);
        const serve::testing::Visit visit =
            serve::testing::SendLog(browser, std::filesystem::path(names[i]).filename().string(), bytes.str(),
                                    "publish@example.org", /*confirm=*/true);
        if (visit.receiptCode.empty()) {
          if (refused++ < 5) {
            std::cerr << "zorvant_serve_publish: " << names[i] << ": not taken (" << visit.preview.status
                      << ", " << visit.receipt.status
                      << "): " << serve::testing::ById(visit.preview.body, "unfit") << "\n";
          }
        }
      }
    });
  }
  for (std::thread& t : senders) t.join();
  std::printf("sent %zu %.3f\n", names.size(), Seconds(Clock::now() - began));
  std::fflush(stdout);
  if (refused > 0) {
    std::cerr << "zorvant_serve_publish: " << refused << " of " << names.size() << " logs not taken\n";
    return 1;
  }

  serve::testing::Browser sponsor(host, port);
  sponsor.Get("/sponsor");
  if (sponsor.Post("/sponsor/login", {{"key", args["--key"]}}).status != 303) {
    std::cerr << "zorvant_serve_publish: the sponsor's key was refused\n";
    return 1;
  }
  for (int round = 0; round < rounds; ++round) {
    if (!ResetPeak(pid)) {
      std::cerr << "zorvant_serve_publish: the server's peak memory cannot be reset\n";
      return 1;
    }
    const auto sent = Clock::now();
    const serve::testing::Answer answer = sponsor.Post("/sponsor/publish", {});
    const double seconds = Seconds(Clock::now() - sent);
    const long peak = PeakKb(pid);
    if (answer.status != 200) {
      std::cerr << "zorvant_serve_publish: the publish answered " << answer.status << "\n";
      return 1;
    }
    std::printf("publish %zu %.3f %ld\n", names.size(), seconds, peak);
    std::fflush(stdout);
  }
  return 0;
}
