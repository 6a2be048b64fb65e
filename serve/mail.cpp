#include "serve/mail.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include "serve/secrets.h"

namespace serve {
namespace {

// libcurl's global state is made once, before any thread of ours sends.
void StartMailLibrary() {
  static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)started;
}

// RFC 5322's date, its names in English whatever the process's locale.
std::string MailDate(std::int64_t seconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[48];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// A header's value on one line: a line break in it would start a header of the sender's choosing.
std::string OneLine(const std::string& text) {
  std::string line;
  for (unsigned char c : text) line += c < ' ' || c == 0x7f ? ' ' : static_cast<char>(c);
  return line;
}

std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// The subject as it is when it is plain ASCII, else as encoded words of at most 39 bytes of text each, cut
// between characters and folded onto lines of their own: each line, "Subject: " and all, stays within the
// 76 characters a line holding encoded words may have.
std::string EncodedSubject(const std::string& subject) {
  const std::string text = OneLine(subject);
  if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; })) return text;
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.size(), at + 39);
    while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(text.substr(at, end - at)) + "?=";
    at = end;
  }
  return out;
}

// Quoted-printable (RFC 2045): lines of at most 76 characters, a line's last blank and every byte that is
// not printable ASCII written as =XX, and a dot that would begin a line too, which some relays would take
// for the end of the message.
std::string QuotedPrintable(const std::string& body) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = body.size();
    std::string line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (last && line.empty()) break;
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      const bool blankAtEnd = (c == ' ' || c == '\t') && i + 1 == line.size();
      std::string piece;
      if ((c >= 33 && c <= 126 && c != '=' && !(c == '.' && column == 0)) ||
          ((c == ' ' || c == '\t') && !blankAtEnd)) {
        piece = static_cast<char>(c);
      } else {
        piece = {'=', kHex[c >> 4], kHex[c & 15]};
      }
      if (column + piece.size() > 75) {
        out += "=\r\n";
        column = 0;
        if (piece == ".") piece = "=2E";
      }
      out += piece;
      column += piece.size();
    }
    out += "\r\n";
    if (last) break;
    start = end + 1;
  }
  return out;
}

// The whole message as the relay takes it: Date, From, To, Subject (encoded where it is not ASCII),
// Message-ID, and the body as UTF-8 text in quoted-printable, so that no line is too long for a relay and
// no relay has to carry 8-bit data. CR LF lines. `now` in UTC seconds since 1970.
std::string ComposeMail(const std::string& from, const Letter& letter, std::int64_t now) {
  const std::size_t at = from.find('@');
  const std::string domain = at == std::string::npos ? "localhost" : from.substr(at + 1);
  return "Date: " + MailDate(now) + "\r\nFrom: " + OneLine(from) + "\r\nTo: " + OneLine(letter.to) +
         "\r\nSubject: " + EncodedSubject(letter.subject) + "\r\nMessage-ID: <" + std::to_string(now) + "." +
         RandomCode(16) + "@" + OneLine(domain) +
         ">\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
         QuotedPrintable(letter.body);
}

// What one try of a mail gave.
struct Delivery {
  bool sent = false;
  bool permanent = false;  // the relay refused it for good
  std::string error;       // what went wrong, for the sponsor's page and the server's log
};

struct Reading {
  const std::string* message;
  std::size_t sent = 0;
};

std::size_t ReadMessage(char* buffer, std::size_t size, std::size_t count, void* data) {
  auto* out = static_cast<Reading*>(data);
  const std::size_t n = std::min(size * count, out->message->size() - out->sent);
  std::copy_n(out->message->data() + out->sent, n, buffer);
  out->sent += n;
  return n;
}

int Cancelled(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return stop && static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// One try: the message handed to the relay for `to`; `stop`, once set, cuts it short.
Delivery Send(const MailSettings& settings, const std::string& to, const std::string& message,
              const std::atomic<bool>* stop) {
  StartMailLibrary();
  Delivery delivery;
  if (!PlainAddress(to)) {
    delivery.permanent = true;
    delivery.error = "not an address mail can be sent to";
    return delivery;
  }
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    delivery.error = "the mail library could not start a transfer";
    return delivery;
  }
  const std::string host =
      settings.host.find(':') != std::string::npos ? "[" + settings.host + "]" : settings.host;
  const std::string url = "smtp://" + host + ":" + std::to_string(settings.port);
  const std::string from = "<" + settings.from + ">";
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> recipients(
      curl_slist_append(nullptr, ("<" + to + ">").c_str()), curl_slist_free_all);
  Reading reading{&message};
  char detail[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Only SMTP: a relay's name must never send the robot anywhere else.
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
#else
  curl_easy_setopt(c, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_SMTP));
#endif
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(c, CURLOPT_READDATA, &reading);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // no alarm signals in a threaded server
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.timeout));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(settings.timeout) * 4);
  // A server stopping does not wait for a relay that is slow to answer.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Cancelled);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
  const CURLcode result = curl_easy_perform(c);
  if (result == CURLE_OK) {
    delivery.sent = true;
    return delivery;
  }
  long answer = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer);
  delivery.permanent = answer >= 500 && answer < 600;
  delivery.error = OneLine(*detail ? detail : curl_easy_strerror(result));
  if (answer > 0 && delivery.error.find(std::to_string(answer)) == std::string::npos)
    delivery.error += " (the relay answered " + std::to_string(answer) + ")";
  return delivery;
}

}  // namespace

bool PlainAddress(const std::string& address) {
  const std::size_t at = address.find('@');
  if (address.size() < 3 || address.size() > 254 || at == 0 || at == std::string::npos ||
      at + 1 == address.size() || address.find('@', at + 1) != std::string::npos) {
    return false;
  }
  for (unsigned char c : address) {
    if (c <= ' ' || c == 0x7f || c == '<' || c == '>' || c == '"' || c == '\'' || c == ',' || c == ';')
      return false;
  }
  return true;
}

Postman::Postman(Store& store, MailSettings settings, std::function<std::int64_t()> now)
    : store_(store), settings_(std::move(settings)), now_(std::move(now)) {
  StartMailLibrary();
  thread_ = std::thread([this] { Run(); });
}

Postman::~Postman() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Postman::Post(const std::vector<Letter>& letters) {
  if (letters.empty()) return;
  const std::int64_t now = now_();
  std::vector<Outgoing> mails;
  for (const Letter& letter : letters) {
    Outgoing mail;
    mail.kind = letter.kind;
    mail.call = letter.call;
    mail.recipient = letter.to;
    mail.message = ComposeMail(settings_.from, letter, now);
    mail.queued = StoredTime(now);
    mail.nextTry = now;
    mails.push_back(std::move(mail));
  }
  store_.QueueMail(mails);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

bool Postman::Deliver() {
  const std::int64_t now = now_();
  const std::vector<Outgoing> due = store_.DueMail(now, 16);
  for (const Outgoing& mail : due) {
    if (stop_) return false;
    const Delivery d = Send(settings_, mail.recipient, mail.message, &stop_);
    if (stop_ && !d.sent) return false;  // cut short by the stop, not the relay's failure
    const std::int64_t after = now_();
    if (d.sent) {
      store_.MailTried(mail.id, StoredTime(after), "", 0);
      continue;
    }
    const int tries = mail.tries + 1;
    const bool giveUp = d.permanent || tries >= settings_.tries;
    const std::int64_t wait = std::min<std::int64_t>(
        settings_.lastRetry, static_cast<std::int64_t>(settings_.firstRetry) << std::min(tries - 1, 20));
    store_.MailTried(mail.id, "", d.error, giveUp ? -1 : after + wait);
    std::cerr << "zorvant serve: the " << mail.kind << " of " << mail.call << " to " << mail.recipient
              << " was not sent: " << d.error
              << (giveUp ? "; given up" : "; tried again in " + std::to_string(wait) + " s") << std::endl;
  }
  return true;
}

void Postman::Run() {
  for (;;) {
    std::int64_t wait = settings_.lastRetry;
    try {
      if (!Deliver()) return;
      if (const std::optional<std::int64_t> next = store_.NextMailTry())
        wait = std::clamp<std::int64_t>(*next - now_(), 0, settings_.lastRetry);
    } catch (const std::exception& e) {
      // The store failing (a full disk) leaves the mail where it was: it is tried again a little later.
      std::cerr << "zorvant serve: the outbox cannot be read or written: " << e.what() << std::endl;
      wait = std::max(1, settings_.firstRetry);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::seconds(wait), [this] { return woken_ || stop_; });
    if (stop_) return;
    woken_ = false;
  }
}

}  // namespace serve
