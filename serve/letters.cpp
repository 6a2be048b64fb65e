/*
 * Builds the Letter values the Postman sends: a receipt for a stored log in the entrant's page
 * language and, after publishing, a UBN report written in both English and Russian. Every text is
 * looked up by key through Text, with {1}, {2} filled in by Filled, and facts are set out as
 * "label: value" lines.
 */
#include "serve/letters.h"

#include <string>
#include <utility>
#include <vector>

namespace serve {
namespace {

// A text with {1}, {2}... filled in, as it is: mail is plain text.
std::string Fill(Lang lang, const char* key, const std::vector<std::string>& values = {}) {
  return Filled(Text(lang, key), values);
}

std::string Lines(Lang lang, const std::vector<std::pair<const char*, std::string>>& facts) {
  std::string text;
  // One line per fact; the label is looked up by key and the value goes in as it is.
  for (const auto& [key, value] : facts) text += Fill(lang, key) + ": " + value + "\n";
  return text;
}

}  // namespace

Letter ReceiptLetter(Lang lang, const Received& r) {
  // Only the owner sees the version number and the count of versions this one replaces. Anyone
  // else gets the receipt.ifowned text with the call instead.
  const bool owner = r.taken == Taken::kOwner;
  Letter letter;
  letter.kind = "receipt";
  letter.call = r.call;
  letter.to = r.email;
  letter.subject = Fill(lang, "mail.receipt.subject", {r.call});
  std::vector<std::pair<const char*, std::string>> facts = {{"field.call", r.call},
                                                            {"field.receipt", r.receipt}};
  if (owner) facts.push_back({"field.version", std::to_string(r.version)});
  // The facts keep this order: call, receipt, the owner's version, then the time received, file,
  // size, SHA-256 and claimed score.
  facts.insert(facts.end(), {{"field.received", r.received},
                             {"field.file", r.label},
                             {"field.size", std::to_string(r.size)},
                             {"field.sha", r.sha256},
                             {"field.claimed", std::to_string(r.claimed.score)}});
  letter.body = Fill(lang, "receipt.title") + "\n\n" + Lines(lang, facts) + "\n";
  if (owner && r.replaced > 0)
    letter.body += Fill(lang, "receipt.replaces", {std::to_string(r.replaced)}) + "\n\n";
  if (!owner) letter.body += Fill(lang, "receipt.ifowned", {r.call}) + "\n\n";
  // "-- " with its trailing blank, alone on a line, is the usual signature separator that mail
  // readers recognise.
  letter.body += Fill(lang, "receipt.keep") + "\n\n-- \n" + Fill(lang, "site") + "\n";
  return letter;
}

Letter ReportLetter(const PublishedLog& log, const std::string& published) {
  Letter letter;
  letter.kind = "report";
  letter.call = log.call;
  letter.to = log.email;
  letter.subject = Fill(Lang::kEnglish, "mail.report.subject", {log.call}) + " / " +
                   Fill(Lang::kRussian, "mail.report.subject", {log.call});
  for (const Lang lang : {Lang::kEnglish, Lang::kRussian}) {
    letter.body += Fill(lang, "mail.report.intro", {log.call, published}) + "\n";
    // A place of 0 is shown as "-".
    letter.body += Lines(lang, {{"field.place", log.place ? std::to_string(log.place) : "-"},
                                {"field.claimed", std::to_string(log.claimed.score)},
                                {"field.checked", std::to_string(log.checked.score)},
                                {"field.removed", std::to_string(log.removed)}});
    letter.body += "\n";
  }
  letter.body +=
      Fill(Lang::kEnglish, "status.ubn") + " / " + Fill(Lang::kRussian, "status.ubn") + "\n\n" + log.ubn;
  // The UBN text is appended as it is, and a newline is added when it lacks one, so the signature
  // starts on a line of its own.
  if (!letter.body.empty() && letter.body.back() != '\n') letter.body += '\n';
  letter.body += "\n-- \n" + Fill(Lang::kEnglish, "site") + " / " + Fill(Lang::kRussian, "site") + "\n";
  return letter;
}

}  // namespace serve
