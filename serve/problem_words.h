// The log reader's problems in the page's language. The reader words them in English for the command
// line and the sponsor's reports; the robot's Russian pages show them in Russian, with the values they
// carry (line numbers, quoted text, tags, calls, counts) exactly as the reader gave them.
#ifndef ZORVANT_SERVE_PROBLEM_WORDS_H_
#define ZORVANT_SERVE_PROBLEM_WORDS_H_

#include <string>

#include "serve/texts.h"

namespace serve {

// `message` as the answer lists it ("line 7: date and time \"...\" are not YYYY-MM-DD HHMM"), in `lang`.
// English comes back as it is; so does a message of a shape this does not know, whole, rather than half
// translated.
std::string ProblemText(Lang lang, const std::string& message);

}  // namespace serve

#endif  // ZORVANT_SERVE_PROBLEM_WORDS_H_
