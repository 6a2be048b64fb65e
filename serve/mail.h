// Mail to entrants through a plain SMTP relay: the receipt of a stored log and, once the results are
// published, the entrant's UBN report. Mail goes into the store's outbox first and a thread of its own hands
// it to the relay, so that a slow, refusing or absent relay never holds a page, and a restart loses nothing.
#ifndef ZORVANT_SERVE_MAIL_H_
#define ZORVANT_SERVE_MAIL_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serve/store.h"

namespace serve {

struct MailSettings {
  std::string host;  // the relay; "" for no mail at all
  int port = 25;
  std::string from;  // the sender's address
  // A try that failed is made again after `firstRetry` seconds, then after twice as long each time up to
  // `lastRetry`, and the mail is given up after `tries` tries (about two days with these). A relay's
  // permanent refusal (a 5xx answer) gives it up at once: trying again would only be refused again.
  int firstRetry = 60;
  int lastRetry = 3600;
  int tries = 52;
  int timeout = 30;  // seconds to reach the relay, and for the whole of one try four times that

  bool On() const { return !host.empty(); }
};

// An address the robot takes from an entrant and can mail to: local@domain with no blank, quote, angle
// bracket, comma, semicolon or control character, so that it stands in a header and in the relay's envelope
// as it is (what the relay thinks of the rest, it answers).
bool PlainAddress(const std::string& address);

// A mail as the robot writes it; the postman gives it its headers.
struct Letter {
  std::string kind;  // "receipt" or "report"
  std::string call;  // the log's
  std::string to;
  std::string subject;  // UTF-8
  std::string body;     // UTF-8, lines ending in "\n"
};

// Hands the outbox's mail to the relay on a thread of its own, from its start (mail queued before a restart
// goes out after it) until it is destroyed.
class Postman {
 public:
  // `now`: the clock of the outbox's times, UTC seconds since 1970.
  Postman(Store& store, MailSettings settings, std::function<std::int64_t()> now);
  ~Postman();
  Postman(const Postman&) = delete;
  Postman& operator=(const Postman&) = delete;

  // Queues letters, all or none, to be sent at once; throws StoreError when the store cannot take them.
  void Post(const std::vector<Letter>& letters);

 private:
  void Run();
  // One try of each mail due; false when the thread is to stop.
  bool Deliver();

  Store& store_;
  const MailSettings settings_;
  const std::function<std::int64_t()> now_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;  // GUARDED_BY(mutex_)
  // Set under mutex_, so that the thread's wait cannot miss it; read without, by a try it cuts short.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace serve

#endif  // ZORVANT_SERVE_MAIL_H_
