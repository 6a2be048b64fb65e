// Mail through an SMTP relay: the receipt and the UBN report reach a real relay on the loopback (Python's
// aiosmtpd, started by the test) and read there as they were written; a relay that is down, refuses for now
// or refuses for good neither holds a page nor loses the mail; and without a relay the pages say so.
#include "serve/mail.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "serve/letters.h"
#include "tests/serve/robot_fixture.h"

namespace serve::testing {
namespace {

namespace fs = std::filesystem;

// The relay: tests/serve/smtp_sink.py, writing what it takes into a folder of its own.
class MailSink {
 public:
  // `port` 0 takes a free one; the first `refuse` messages are answered "try again later".
  explicit MailSink(int port = 0, int refuse = 0) : folder(NewFolder()) {
    this->port = std::atoi(
        SpawnListening({"/usr/bin/python3", std::string(ZORVANT_SOURCE_DIR) + "/tests/serve/smtp_sink.py",
                        folder, "--port", std::to_string(port), "--refuse", std::to_string(refuse)},
                       &pid_)
            .c_str());
  }
  ~MailSink() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(folder);
  }

  // What the relay took, each message as a mail reader decodes it, waiting up to 30 s for `count`.
  std::vector<std::string> Wait(std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::string> mails;
    do {
      mails.clear();
      for (std::size_t n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/%04zu.txt", n);
        std::ifstream in(folder + name, std::ios::binary);
        if (!in) break;
        std::ostringstream text;
        text << in.rdbuf();
        mails.push_back(text.str());
      }
      if (mails.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return mails;
  }

  // Message N (from 1) as the relay got it.
  std::string Raw(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.eml", n);
    std::ifstream in(folder + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  const std::string folder;
  int port = 0;

 private:
  pid_t pid_ = 0;
};

// A header of a decoded mail, "" when it has none.
std::string Header(const std::string& mail, const std::string& name) {
  const std::string head = mail.substr(0, mail.find("\n\n"));
  const std::size_t at = ("\n" + head).find("\n" + name + ": ");
  if (at == std::string::npos) return "";
  const std::size_t from = at + name.size() + 2;
  return head.substr(from, head.find('\n', from) - from);
}

std::string Body(const std::string& mail) {
  const std::size_t at = mail.find("\n\n");
  return at == std::string::npos ? "" : mail.substr(at + 2);
}

// A port nothing listens on.
int DeadPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

MailSettings RelayAt(int port) {
  MailSettings mail;
  mail.host = "127.0.0.1";
  mail.port = port;
  mail.from = "robot@contest.example.org";
  mail.firstRetry = 1;
  mail.lastRetry = 1;
  mail.timeout = 5;
  return mail;
}

// Sent straight through the outbox, each letter must read at the relay exactly as it was written: the lines
// a relay would take for the end of the message or cut, the blanks it would drop, and text in any letters.
TEST(MailTest, LettersReadAtTheRelayAsTheyWereWritten) {
  MailSink sink;
  ASSERT_GT(sink.port, 0) << "the mail sink did not start (python3-aiosmtpd)";
  const std::string folder = NewFolder();
  {
    Store store(folder + "/zorvant.db");
    Postman postman(store, RelayAt(sink.port), [] { return std::time(nullptr); });
    const std::vector<Letter> letters = {
        {"receipt", "OK1HON", "ok1hon@example.org", "Your log of OK1HON is stored",
         ".\n.a line that begins with a dot\nblanks at the end   \n\ttab = equals\nFrom the start\n" +
             std::string(300, 'x') + "\n"},
        {"report", "UA9XX", "ua9xx@example.org",
         "Ваш отчёт UA9XX сохранён — квитанция и результат после перекрёстной проверки",
         "Результаты опубликованы.\nПозывной: UA9XX\n" +
             [] {
               std::string many;
               for (int i = 0; i < 100; ++i) many += "ж";
               return many;
             }() +
             "\nlast line without end"},
    };
    postman.Post(letters);
    const std::vector<std::string> mails = sink.Wait(letters.size());
    ASSERT_EQ(mails.size(), letters.size());
    for (std::size_t i = 0; i < letters.size(); ++i) {
      SCOPED_TRACE(letters[i].call);
      EXPECT_EQ(Header(mails[i], "Envelope-From"), "robot@contest.example.org");
      EXPECT_EQ(Header(mails[i], "Envelope-To"), letters[i].to);
      EXPECT_EQ(Header(mails[i], "To"), letters[i].to);
      EXPECT_EQ(Header(mails[i], "Subject"), letters[i].subject);
      EXPECT_NE(Header(mails[i], "Date"), "");
      EXPECT_NE(Header(mails[i], "Message-ID"), "");
      EXPECT_EQ(Header(mails[i], "Defects"), "");
      const std::string body = letters[i].body.back() == '\n' ? letters[i].body : letters[i].body + "\n";
      EXPECT_EQ(Body(mails[i]), body);
      // Seven-bit lines short enough for any relay.
      std::istringstream raw(sink.Raw(static_cast<int>(i) + 1));
      for (std::string line; std::getline(raw, line);) {
        EXPECT_LE(line.size(), 78u) << line;
        for (unsigned char c : line) ASSERT_LT(c, 0x80) << line;
      }
    }
    EXPECT_EQ(store.Outbox(5).sent, 2);
  }
  fs::remove_all(folder);
}

// A publication queues a report for every entrant at once: an entrant who just confirmed is not to wait for
// all of them to get a receipt.
TEST(MailTest, ReceiptsAreSentBeforeReportsQueuedEarlier) {
  const std::string folder = NewFolder();
  {
    Store store(folder + "/zorvant.db");
    auto mail = [](const char* kind, const char* call, std::int64_t due) {
      Outgoing m;
      m.kind = kind;
      m.call = call;
      m.recipient = "x@example.org";
      m.message = "text";
      m.queued = "2026-03-14 20:00:00";
      m.nextTry = due;
      return m;
    };
    store.QueueMail({mail("report", "R1", 100), mail("report", "R2", 90), mail("report", "R3", 100),
                     mail("receipt", "LATER", 200), mail("receipt", "NOW", 100)});
    std::vector<std::string> order;
    for (const Outgoing& m : store.DueMail(150, 3)) order.push_back(m.call);
    EXPECT_EQ(order, (std::vector<std::string>{"NOW", "R2", "R1"}));
    EXPECT_EQ(store.NextMailTry(), std::optional<std::int64_t>(90));
  }
  fs::remove_all(folder);
}

class MailRobotTest : public RobotTest {
 protected:
  void SetUp() override {
    mail = RelayAt(sink.port);
    RobotTest::SetUp();
  }

  // The sponsor's page, once the outbox shows `counts` ("E-mail: 1 sent, 0 waiting, 0 given up").
  std::string SponsorPageShowing(Browser& sponsor, const std::string& counts) {
    std::string page;
    for (int i = 0; i < 300; ++i) {
      page = sponsor.Get("/sponsor").body;
      if (Unescape(ById(page, "mail")) == counts) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(Unescape(ById(page, "mail")), counts);
    return page;
  }

  MailSink sink;
};

TEST_F(MailRobotTest, TheReceiptAndThenTheUbnReportGoToTheEntrantsAddress) {
  ASSERT_GT(sink.port, 0) << "the mail sink did not start (python3-aiosmtpd)";
  Browser english = NewBrowser();
  EXPECT_NE(Unescape(ById(english.Get("/").body, "mailnote")).find("The receipt is sent there"),
            std::string::npos);
  const Visit first = SendLog(english, "ok1hon.adi", SampleOf("OK1HON"), "ok1hon@example.org", true);
  ASSERT_EQ(first.receipt.status, 200) << first.receipt.body;
  EXPECT_EQ(Unescape(ById(first.receipt.body, "mailed")),
            "A copy of this receipt is being sent to ok1hon@example.org.");
  Browser russian = NewBrowser();
  russian.acceptLanguage = "ru";
  const Visit second = SendLog(russian, "ua9xx.adi", SampleOf("UA9XX"), "ua9xx@example.org", true);
  ASSERT_EQ(second.receipt.status, 200) << second.receipt.body;

  std::vector<std::string> mails = sink.Wait(2);
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(Header(mails[0], "Envelope-To"), "ok1hon@example.org");
  EXPECT_EQ(Header(mails[0], "Subject"), "Your log of OK1HON is stored");
  EXPECT_NE(Body(mails[0]).find("Receipt code: " + first.receiptCode + "\n"), std::string::npos) << mails[0];
  EXPECT_EQ(Header(mails[1], "Subject"), "Ваш отчёт UA9XX сохранён");
  EXPECT_NE(Body(mails[1]).find("Код квитанции: " + second.receiptCode + "\n"), std::string::npos)
      << mails[1];

  // Publishing sends each entrant the report the status page shows, when the sponsor leaves the box ticked.
  Browser sponsor = Sponsor();
  EXPECT_NE(sponsor.Get("/sponsor").body.find("name=\"mail\" value=\"1\" checked"), std::string::npos);
  const Answer published = sponsor.Post("/sponsor/publish", {{"mail", "1"}});
  ASSERT_EQ(published.status, 200);
  EXPECT_NE(Unescape(published.body).find("2 UBN reports are being sent by e-mail"), std::string::npos);
  mails = sink.Wait(4);
  ASSERT_EQ(mails.size(), 4u);
  for (const std::string& mail : {mails[2], mails[3]}) {
    const std::string to = Header(mail, "Envelope-To");
    const std::string call = to == "ok1hon@example.org" ? "OK1HON" : "UA9XX";
    const std::optional<PublishedLog> log = store->Published(call);
    ASSERT_TRUE(log);
    EXPECT_EQ(Header(mail, "Subject"), "UBN report of " + call + " / Отчёт UBN " + call);
    EXPECT_NE(Body(mail).find("Checked score: " + std::to_string(log->checked.score) + "\n"),
              std::string::npos);
    // The report's lines as a mail reader shows them.
    std::string ubn = log->ubn;
    for (std::size_t at = ubn.find("\r\n"); at != std::string::npos; at = ubn.find("\r\n", at))
      ubn.erase(at, 1);
    EXPECT_NE(Body(mail).find(ubn), std::string::npos) << mail;
  }
  SponsorPageShowing(sponsor, "E-mail: 4 sent, 0 waiting, 0 given up");
  // Without the box ticked, nothing more.
  ASSERT_EQ(sponsor.Post("/sponsor/publish", {}).status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(sink.Wait(4).size(), 4u);
}

// Each mail's trouble, and what becomes of it: tried again until the relay takes it, or given up when the
// relay refuses it for good; the receipt is on the page at once either way.
TEST_F(MailRobotTest, ARelayThatRefusesForNowIsTriedAgainAndOneThatRefusesForGoodIsGivenUp) {
  ASSERT_GT(sink.port, 0) << "the mail sink did not start (python3-aiosmtpd)";
  Stop();
  MailSink refusing(0, 2);
  mail = RelayAt(refusing.port);
  Start();
  Browser entrant = NewBrowser();
  const Visit visit = SendLog(entrant, "ok1hon.adi", SampleOf("OK1HON"), "ok1hon@example.org", true);
  ASSERT_EQ(visit.receipt.status, 200);
  EXPECT_NE(ById(visit.receipt.body, "receipt"), "");
  const std::vector<std::string> mails = refusing.Wait(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(Body(mails[0]).find(visit.receiptCode), std::string::npos);

  Browser stranger = NewBrowser();
  ASSERT_EQ(SendLog(stranger, "ua9xx.adi", SampleOf("UA9XX"), "nobody@example.org", true).receipt.status,
            200);
  Browser sponsor = Sponsor();
  const std::string page = SponsorPageShowing(sponsor, "E-mail: 1 sent, 0 waiting, 1 given up");
  const std::string troubles = Unescape(ById(page, "mailtroubles"));
  EXPECT_NE(troubles.find("nobody@example.org"), std::string::npos) << troubles;
  EXPECT_NE(troubles.find("550"), std::string::npos) << troubles;
  EXPECT_NE(troubles.find("given up"), std::string::npos) << troubles;
  // The mail that got through after its refusals is no trouble any more.
  EXPECT_EQ(troubles.find("ok1hon@example.org"), std::string::npos) << troubles;
}

// No relay at all: the receipt is given at once, the mail waits in the outbox through a restart, and goes
// out once a relay answers.
TEST_F(MailRobotTest, MailWaitsThroughARestartUntilTheRelayAnswers) {
  Stop();
  const int port = DeadPort();
  mail = RelayAt(port);
  Start();
  Browser entrant = NewBrowser();
  const auto before = std::chrono::steady_clock::now();
  const Visit visit = SendLog(entrant, "ok1hon.adi", SampleOf("OK1HON"), "ok1hon@example.org", true);
  ASSERT_EQ(visit.receipt.status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(mail.timeout));
  Browser sponsor = Sponsor();
  SponsorPageShowing(sponsor, "E-mail: 0 sent, 1 waiting, 0 given up");
  std::string troubles;
  for (int i = 0; i < 100 && troubles.find("Couldn't connect") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    troubles = Unescape(ById(sponsor.Get("/sponsor").body, "mailtroubles"));
  }
  EXPECT_NE(troubles.find("ok1hon@example.org"), std::string::npos) << troubles;
  EXPECT_NE(troubles.find("Couldn't connect"), std::string::npos) << troubles;

  Stop();
  MailSink late(port);
  ASSERT_EQ(late.port, port);
  Start();
  const std::vector<std::string> mails = late.Wait(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(Body(mails[0]).find(visit.receiptCode), std::string::npos);
}

TEST_F(RobotTest, WithoutARelayThePagesSaySoAndNoMailIsKept) {
  Browser entrant = NewBrowser();
  EXPECT_NE(Unescape(ById(entrant.Get("/").body, "mailnote")).find("this robot sends no e-mail"),
            std::string::npos);
  const Visit visit = SendLog(entrant, "ok1hon.adi", SampleOf("OK1HON"), "ok1hon@example.org", true);
  ASSERT_EQ(visit.receipt.status, 200);
  EXPECT_EQ(Unescape(ById(visit.receipt.body, "mailed")),
            "This robot sends no e-mail: keep the receipt code yourself.");
  Browser sponsor = Sponsor();
  const std::string page = sponsor.Get("/sponsor").body;
  EXPECT_EQ(Unescape(ById(page, "mail")), "No e-mail is sent: the robot was started without --smtp.");
  EXPECT_EQ(page.find("name=\"mail\""), std::string::npos);
  ASSERT_EQ(sponsor.Post("/sponsor/publish", {{"mail", "1"}}).status, 200);
  const OutboxState outbox = store->Outbox(5);
  EXPECT_EQ(outbox.sent + outbox.waiting + outbox.givenUp, 0);
}

TEST(MailOptions, TheRelayAndTheSenderGoTogether) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // "" when good
  };
  const Case cases[] = {
      {{"--smtp", "127.0.0.1:2525", "--mail-from", "robot@example.org"}, ""},
      {{"--smtp", "[::1]:25", "--mail-from", "robot@example.org"}, ""},
      {{"--smtp", "127.0.0.1:2525"}, "--smtp needs --mail-from"},
      {{"--mail-from", "robot@example.org"}, "--mail-from needs --smtp"},
      {{"--smtp", "mail.example.org", "--mail-from", "robot@example.org"}, "--smtp wants HOST:PORT"},
      {{"--smtp", "mail.example.org:0", "--mail-from", "robot@example.org"}, "--smtp wants HOST:PORT"},
      {{"--smtp", "a/b:25", "--mail-from", "robot@example.org"}, "--smtp wants HOST:PORT"},
      {{"--smtp", "127.0.0.1:25", "--mail-from", "Robot <robot@example.org>"}, "--mail-from wants"},
      {{"--smtp", "127.0.0.1:25", "--mail-from", "robot@example.org\r\nBcc: x@y.z"}, "--mail-from wants"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"zorvant", "serve", "--data", "d", "--start", "2026-03-14 14:00"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    ServeOptions options;
    std::string error;
    const bool good = ParseServeOptions(static_cast<int>(argv.size()), argv.data(), 2, &options, &error);
    EXPECT_EQ(good, *c.error == '\0') << c.args[1] << ": " << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.args[1] << ": " << error;
  }
}

// The command itself: `zorvant serve --smtp` sends a receipt.
TEST(MailOptions, ZorvantServeWithARelaySendsTheReceipt) {
  MailSink sink;
  ASSERT_GT(sink.port, 0) << "the mail sink did not start (python3-aiosmtpd)";
  const std::string folder = NewFolder();
  {
    ServerProcess server(
        folder, {"--smtp", "127.0.0.1:" + std::to_string(sink.port), "--mail-from", "robot@example.org"});
    ASSERT_GT(server.port, 0);
    Browser entrant("127.0.0.1", server.port);
    const Visit visit = SendLog(entrant, "ok1hon.adi", SampleOf("OK1HON"), "ok1hon@example.org", true);
    ASSERT_EQ(visit.receipt.status, 200);
    const std::vector<std::string> mails = sink.Wait(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(Header(mails[0], "From"), "robot@example.org");
    EXPECT_NE(Body(mails[0]).find(visit.receiptCode), std::string::npos);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace serve::testing
