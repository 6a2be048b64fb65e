/*
 * Turns the serve command line into ServeOptions and runs the log robot's web server from them.
 * ParseServeOptions checks the form of each option. RunServe turns the options into RobotSettings,
 * then makes and locks the data folder, opens the Store and settles the sponsor's key. It then
 * starts the optional Postman, mounts the Robot on a RobotServer and binds it before listening.
 * SIGINT and SIGTERM are blocked before any further thread starts, so one waiter thread takes them
 * and stops the server.
 */
#include "serve/command.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <malloc.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include "cli/check.h"
#include "cli/run_options.h"
#include "cli/score.h"
#include "serve/connections.h"
#include "serve/mail.h"
#include "serve/robot.h"
#include "serve/scratch.h"
#include "serve/secrets.h"
#include "serve/store.h"

namespace serve {
namespace {

namespace fs = std::filesystem;

// A UTC time "YYYY-MM-DD HH:MM" as seconds since 1970; false for anything else.
bool ParseUtc(const std::string& text, std::int64_t* seconds) {
  // The trailing %c matches only when something follows the minutes, so a count of 5 means nothing
  // is left over; "YYYY-MM-DD HH:MMx" gives 6 and is refused.
  int y, mo, d, h, mi;
  char tail;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) != 5) return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  // timegm reads the fields as UTC, not local time, and writes the normalized fields back into tm;
  // the check below compares those with what was read.
  const std::time_t t = timegm(&tm);
  // timegm carries an impossible day or hour into the next; such a time is not the one meant.
  if (tm.tm_year != y - 1900 || tm.tm_mon != mo - 1 || tm.tm_mday != d || tm.tm_hour != h ||
      tm.tm_min != mi) {
    return false;
  }
  *seconds = static_cast<std::int64_t>(t);
  return true;
}

// "HOST:PORT" into its parts, an IPv6 address's brackets taken off; the host may be empty.
bool SplitHostPort(const std::string& text, std::string* host, int* port) {
  // The last colon splits, so an IPv6 address keeps its own colons: "[::1]:8080" gives host "::1"
  // and port 8080, and ":8080" gives an empty host.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string h = text.substr(0, colon);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  int p = -1;
  char tail;
  // "%d%c" must match the number alone, so "8080x" or an empty port is refused, as is any port
  // outside 0..65535.
  if (std::sscanf(text.c_str() + colon + 1, "%d%c", &p, &tail) != 1 || p < 0 || p > 65535) return false;
  *host = h;
  *port = p;
  return true;
}

bool ParseListen(const std::string& text, std::string* host, int* port) {
  if (!SplitHostPort(text, host, port)) return false;
  if (host->empty()) *host = "0.0.0.0";
  return true;
}

// The mail relay: a host, plain enough to stand in a URL as it is, and a port that is one.
bool ParseRelay(const std::string& text, std::string* host, int* port) {
  // Port 0 is refused here, though --listen takes it. So are an empty host and a host holding a
  // blank, slash, at sign, query or fragment mark, bracket, control byte or non-ASCII byte.
  // SplitHostPort has already taken an IPv6 address's brackets off.
  return SplitHostPort(text, host, port) && !host->empty() && *port > 0 &&
         host->find_first_of(" /@?#[]") == std::string::npos &&
         std::all_of(host->begin(), host->end(), [](unsigned char c) { return c > ' ' && c < 0x7f; });
}

// Holds the data folder for this process alone: two servers on one database would each think its answers
// and sessions the only ones.
class FolderLock {
 public:
  // O_CREAT makes the lock file on first start. O_CLOEXEC keeps the descriptor, and with it the
  // lock, out of any program the process runs. A failed open leaves fd_ negative, which Taken
  // reports as not taken.
  explicit FolderLock(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  // The flock does not block, so a second server on the same folder gets false at once instead of
  // waiting. The lock lasts while fd_ is open, so the FolderLock must outlive the server; the
  // destructor's close releases it.
  bool Taken() const { return fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0; }

 private:
  int fd_;
};

}  // namespace

void WidenBacklog(int port) {
  // Descriptors 3 to 1023 are probed, past the standard streams. SO_ACCEPTCONN picks out the
  // listening sockets, and each one bound to `port`, IPv4 or IPv6, gets listen again with
  // SOMAXCONN.
  for (int fd = 3; fd < 1024; ++fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    // The port is read from sin6_port or sin_port, by the family that getsockname reported, and
    // turned into host order for the compare.
    const int bound = address.ss_family == AF_INET6
                          ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                          : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (bound == port) listen(fd, SOMAXCONN);
  }
}

std::string ServeHelp() {
  return "usage: zorvant serve --data DIR --start \"YYYY-MM-DD HH:MM\" [--listen ADDR:PORT]\n"
         "                     [--deadline \"YYYY-MM-DD HH:MM\"] [--key KEY] [--window MINUTES]\n"
         "                     [--end \"YYYY-MM-DD HH:MM\"] [--miscopy own|both]\n"
         "                     [--smtp HOST:PORT --mail-from ADDRESS]\n"
         "\n"
         "The contest sponsor's log robot: a web page where entrants send their Cabrillo or ADIF logs, see "
         "at once\n"
         "what the plug-in scores them (the report of zorvant score), confirm, and get a receipt. The "
         "sponsor\n"
         "lists the logs, runs the cross-check of zorvant check on them and publishes the results. "
         "Everything is\n"
         "kept in DIR/zorvant.db (SQLite), made on first start.\n"
         "\n"
         "options:\n"
         "  --data DIR                     the folder of the database (made when missing)\n"
         "  --start \"YYYY-MM-DD HH:MM\"     contest start, UTC, as zorvant score and zorvant check take it\n"
         "  --listen ADDR:PORT             where to answer (default: 127.0.0.1:8080; port 0 takes a free "
         "one)\n"
         "  --deadline \"YYYY-MM-DD HH:MM\"  UTC; later uploads are refused\n"
         "  --key KEY                      the sponsor's key, 12 characters or more, kept for later starts\n"
         "                                 (default: the kept one, or a new one on first start)\n"
         "  --window MINUTES               the cross-check's window (default: 3)\n"
         "  --end, --miscopy               the cross-check's contest period and what a miscopy costs, as\n"
         "                                 zorvant check takes them\n"
         "  --smtp HOST:PORT               a mail relay: each entrant gets the receipt by e-mail, and the\n"
         "                                 UBN report when the results are published (default: no mail)\n"
         "  --mail-from ADDRESS            the sender's address of that mail (needed with --smtp)\n"
         "\n"
         "It prints the address and the sponsor's key, and runs until interrupted (Ctrl-C, SIGTERM).\n"
         "exit status: 0 stopped, 1 the data folder or the address cannot be had, 2 bad command line.\n";
}

// Walks argv from `first`; each option takes its value through cli::OptionValue, which moves i
// past it. Values are checked for form as they come, and a repeated option overrides the earlier
// one. The required options and the --smtp/--mail-from pairing are checked only after the walk.
// *error must be empty on entry: whether it is still empty tells an unknown argument from a bad
// rules option.
bool ParseServeOptions(int argc, char** argv, int first, ServeOptions* out, std::string* error) {
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* into) { return cli::OptionValue(argc, argv, &i, into, error); };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      out->help = true;
    } else if (arg == "--data") {
      if (!value(&out->data)) return false;
    } else if (arg == "--start") {
      if (!value(&out->start)) return false;
    } else if (arg == "--deadline") {
      if (!value(&out->deadline)) return false;
      std::int64_t ignored;
      // Only the form is checked here; RunServe parses the text again into seconds.
      if (!ParseUtc(out->deadline, &ignored)) {
        *error = "--deadline wants \"YYYY-MM-DD HH:MM\" (UTC), got \"" + out->deadline + "\"";
        return false;
      }
    } else if (arg == "--listen") {
      if (!value(&text)) return false;
      if (!ParseListen(text, &out->host, &out->port)) {
        *error = "--listen wants ADDR:PORT (127.0.0.1:8080, [::1]:8080, :8080), got \"" + text + "\"";
        return false;
      }
    } else if (arg == "--key") {
      if (!value(&out->key)) return false;
      // At least 12 bytes, each printable ASCII above the blank: an 11-character key, or one
      // holding a space, is refused.
      bool plain = out->key.size() >= 12;
      for (unsigned char c : out->key) plain = plain && c > ' ' && c < 0x7f;
      if (!plain) {
        *error = "--key wants 12 or more printable characters, no blanks";
        return false;
      }
    } else if (arg == "--smtp") {
      if (!value(&text)) return false;
      if (!ParseRelay(text, &out->smtpHost, &out->smtpPort)) {
        *error =
            "--smtp wants HOST:PORT of a mail relay (127.0.0.1:25, mail.example.org:587, [::1]:25), got \"" +
            text + "\"";
        return false;
      }
    } else if (arg == "--mail-from") {
      if (!value(&out->mailFrom)) return false;
      if (!PlainAddress(out->mailFrom)) {
        *error = "--mail-from wants one plain address (robot@example.org), got \"" + out->mailFrom + "\"";
        return false;
      }
    } else if (arg == "--window") {
      // cli::ParseWindow both parses the minutes into out->window and reports its own error.
      if (!value(&text) || !cli::ParseWindow(text, &out->window, error)) return false;
    } else if (cli::ParseRulesOption(argc, argv, &i, &out->end, &out->miscopyBoth, error)) {
    } else if (!error->empty()) {
      // Reached when cli::ParseRulesOption, which takes --end and --miscopy and returns true for
      // an option it consumed, did not take the argument but set an error: it knew the option but
      // not its value.
      return false;
    } else {
      *error = "unknown option " + arg;
      // Nothing took the argument and no error was set, so the option is unknown.
      return false;
    }
  }
  // With --help anywhere on the line, the required options need not be given.
  if (out->help) return true;
  if (out->data.empty()) {
    *error = "--data DIR is needed: the folder the logs are kept in";
    return false;
  }
  if (out->start.empty()) {
    *error = "--start \"YYYY-MM-DD HH:MM\" is needed: every log is scored from the same start";
    return false;
  }
  // Both or neither: a relay without a sender, or a sender without a relay, is refused, and the
  // message names the missing one.
  if (out->smtpHost.empty() != out->mailFrom.empty()) {
    *error = out->smtpHost.empty() ? "--mail-from needs --smtp HOST:PORT, the relay to send through"
                                   : "--smtp needs --mail-from ADDRESS, the sender of the mail";
    return false;
  }
  return true;
}

// Settings are built and checked first, so a bad --start or --end exits with kBadUsage before
// anything on disk is touched. After that the folder, its lock, the store and the socket are set
// up, and any of them failing gives kUnreadableLog.
int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  cli::RunOptions startOnly;
  startOnly.start = options.start;
  RobotSettings settings;
  std::string error;
  // cli::ContestStart is reused with a RunOptions that carries only the start and an empty
  // LogFacts.
  if (!cli::ContestStart(startOnly, cli::LogFacts{}, &settings.start, &error)) {
    err << "zorvant: " << error << '\n';
    return cli::kBadUsage;
  }
  settings.startText = cli::StartText(settings.start);
  if (!options.deadline.empty()) {
    // ParseServeOptions already checked the deadline's form, so the result is not looked at. The
    // text is kept too, for printing.
    ParseUtc(options.deadline, &settings.deadline);
    settings.deadlineText = options.deadline;
  }
  settings.window = options.window;
  settings.rules.miscopyBoth = options.miscopyBoth;
  if (!cli::PeriodRules(settings.start, options.end, &settings.rules, &settings.endText, &error)) {
    err << "zorvant: " << error << '\n';
    return cli::kBadUsage;
  }
  // hardware_concurrency returns 0 when it cannot tell, hence at least 1 thread. readersAtOnce is
  // at least 2, so a single core still gives 2.
  settings.threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  settings.readersAtOnce = std::max(2, settings.threads);
  // The clock is a function that is read each time it is called. The Postman is given the same
  // one.
  settings.now = [] {
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  };

  std::error_code ec;
  fs::create_directories(options.data, ec);
  // Besides a failure to make the folder, this refuses a path that exists but is not a folder.
  if (ec || !fs::is_directory(options.data)) {
    err << "zorvant: " << options.data << ": cannot be made a folder" << (ec ? ": " + ec.message() : "")
        << '\n';
    return cli::kUnreadableLog;
  }
  // The lock is taken before the scratch folder is cleared and the database opened, so a second
  // server is turned away before it touches either.
  FolderLock lock(options.data + "/serve.lock");
  if (!lock.Taken()) {
    err << "zorvant: " << options.data << " is in use by another zorvant serve\n";
    return cli::kUnreadableLog;
  }
  settings.scratch = options.data + "/scratch";
  fs::create_directories(settings.scratch, ec);
  // Cleared at each start only after the lock is held, so no running server's scratch files are
  // removed.
  ClearScratch(settings.scratch);

  std::unique_ptr<Store> store;
  try {
    store = std::make_unique<Store>(options.data + "/zorvant.db");
    // The key comes from --key, else the stored setting, else a new RandomCode(24). It is written
    // back only when it differs, so a --key given once replaces the kept key for later starts.
    settings.sponsorKey = options.key.empty() ? store->Setting("sponsor_key") : options.key;
    if (settings.sponsorKey.empty()) settings.sponsorKey = RandomCode(24);
    if (settings.sponsorKey != store->Setting("sponsor_key"))
      store->SetSetting("sponsor_key", settings.sponsorKey);
  } catch (const std::exception& e) {
    err << "zorvant: " << e.what() << '\n';
    // Any exception from opening the database, or from reading or writing the setting, ends the
    // run with exit status 1.
    return cli::kUnreadableLog;
  }

  // Interrupts are taken by one thread of their own, which stops the server: every other thread, the
  // postman's and the server's included, is started with them blocked.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  // A client that closes its connection mid-answer would otherwise end the process with SIGPIPE;
  // with it ignored, the write fails instead.
  signal(SIGPIPE, SIG_IGN);
  // Each worker thread would get an allocator arena of its own, each keeping what a large log left freed:
  // two arenas hold the memory bound the robot's answers are counted against.
  mallopt(M_ARENA_MAX, 2);
  // The postman starts with the mail an earlier run left in the outbox, and stops after the robot.
  std::unique_ptr<Postman> postman;
  // The postman is made only with --smtp; otherwise the Robot is given a null postman.
  if (!options.smtpHost.empty()) {
    MailSettings mail;
    mail.host = options.smtpHost;
    mail.port = options.smtpPort;
    mail.from = options.mailFrom;
    postman = std::make_unique<Postman>(*store, mail, settings.now);
  }
  Robot robot(*store, settings, postman.get());
  // Each connection holds a worker while it is open: requests held to deadlines and client addresses to a
  // few connections each keep slow or idle clients from holding them all.
  RobotServer server;
  robot.Mount(server);

  int port = options.port;
  // Port 0 asks bind_to_any_port for a free port and takes the one it returns, negative on
  // failure. A named port that cannot be bound becomes -1, so one check covers both cases.
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
  } else if (!server.bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port < 0) {
    // The message names the port that was asked for, 0 when any port was.
    err << "zorvant: cannot listen on " << options.host << ":" << options.port << '\n';
    return cli::kUnreadableLog;
  }

  // Called with the port actually bound, so a free port picked for 0 is widened too.
  WidenBacklog(port);

  // sigwait takes a pending SIGINT or SIGTERM. Stopping the server makes listen_after_bind return
  // in this thread.
  std::thread waiter([&] {
    int got = 0;
    sigwait(&stops, &got);
    server.stop();
  });

  // An IPv6 host is put in brackets, as a URL needs, so the printed address can be used as it is.
  const std::string host =
      options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  out << "zorvant serve: listening on http://" << host << ":" << port << "/\n"
      << "zorvant serve: the sponsor's key: " << settings.sponsorKey << "\n"
      << "zorvant serve: logs kept in " << options.data << "/zorvant.db; contest start " << settings.startText
      << " UTC" << (settings.deadlineText.empty() ? "" : ", deadline " + settings.deadlineText + " UTC")
      << "\n"
      << "zorvant serve: "
      << (postman ? "mail through " + options.smtpHost + ":" + std::to_string(options.smtpPort) + " from " +
                        options.mailFrom
                  : std::string("no mail sent (no --smtp)"))
      << "\n"
      << std::flush;
  // Serves requests until server.stop() or a failure; returns false when it could not listen.
  const bool listened = server.listen_after_bind();
  pthread_kill(waiter.native_handle(), SIGTERM);  // wakes the waiter if the server stopped by itself
  waiter.join();
  out << "zorvant serve: stopped\n" << std::flush;
  // Per the help text, 0 after a stop and 1 when listening failed. On return the server, robot,
  // postman, store and lock are destroyed in that order, so the folder's lock goes last.
  return listened ? cli::kScored : cli::kUnreadableLog;
}

int ServeMain(int argc, char** argv) {
  ServeOptions options;
  std::string error;
  // Options start at argv[2], after the program name and "serve".
  if (!ParseServeOptions(argc, argv, 2, &options, &error)) {
    std::cerr << "zorvant: " << error << " (zorvant serve --help)\n";
    return cli::kBadUsage;
  }
  if (options.help) {
    // --help prints and exits 0 even when required options are missing, since ParseServeOptions
    // skips those checks then.
    std::cout << ServeHelp();
    return cli::kScored;
  }
  return RunServe(options, std::cout, std::cerr);
}

}  // namespace serve
