// The mail the robot sends entrants, as plain text in the language of their pages: the receipt of a stored
// log, and after publishing the entrant's UBN report.
#ifndef ZORVANT_SERVE_LETTERS_H_
#define ZORVANT_SERVE_LETTERS_H_

#include "serve/mail.h"
#include "serve/store.h"
#include "serve/texts.h"

namespace serve {

// The receipt as the page shows it: a version's number only to its owner (it would tell a stranger how many
// versions the call had).
Letter ReceiptLetter(Lang lang, const Received& receipt);

// The checked result and UBN report of a published log, to its address. Its language is not known at
// publishing: the words around the report are in both.
Letter ReportLetter(const PublishedLog& log, const std::string& published);

}  // namespace serve

#endif  // ZORVANT_SERVE_LETTERS_H_
