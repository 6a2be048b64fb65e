#include "serve/problem_words.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace serve {
namespace {

// A problem's shape: the English the reader writes, with "{N}" where it puts a value ("{N:d}" for a run
// of digits), and the Russian with the same values. A value may appear twice in the English; it is then
// the same text both times.
struct Shape {
  const char* english;
  const char* russian;
  // One of the reasons an ADIF record is no contact: the reader lists them all, joined by ", ".
  bool reason = false;
};

// Quoted text is the log's own (a line, a field): the English quotes it with '"', the Russian with «».
const Shape kShapes[] = {
    // Any log.
    {"the file is empty", "файл пуст"},
    {"neither an ADIF nor a Cabrillo log", "это не отчёт ни в формате ADIF, ни в формате Cabrillo"},
    {"cannot be read: it is a folder", "не удаётся прочитать: это папка"},
    {"cannot be read: not a regular file", "не удаётся прочитать: это не обычный файл"},
    {"cannot be read: cannot open", "не удаётся прочитать: файл не открывается"},
    {"cannot be read: read error", "не удаётся прочитать: ошибка чтения"},
    // The system's own reason, which has no Russian here.
    {"cannot be read: {1}", "не удаётся прочитать: {1}"},
    {"read error after {1:d} bytes", "ошибка чтения (прочитано байт: {1})"},
    {"read error after {1:d} bytes: {2}", "ошибка чтения (прочитано байт: {1}): {2}"},

    // A Cabrillo log's lines.
    {"more than {1:d} characters; the line is skipped",
     "символов больше, чем допустимо ({1}); строка пропущена"},
    {"not a Cabrillo line: \"{1}\"", "это не строка формата Cabrillo: «{1}»"},
    {"a QSO needs frequency, mode, date, time, own call and worked call: \"{1}\"",
     "в строке связи должны быть частота, вид работы, дата, время, свой позывной и позывной корреспондента: "
     "«{1}»"},
    {"date and time \"{1}\" are not YYYY-MM-DD HHMM", "дата и время «{1}» не в формате ГГГГ-ММ-ДД ЧЧММ"},
    {"its fields fit no contest layout (an RST and a serial on each side, perhaps a transmitter ID after "
     "them); the line is skipped: \"{1}\"",
     "поля строки не укладываются ни в одну схему обмена (RST и контрольный номер с каждой стороны, "
     "возможно, "
     "с номером передатчика после них); строка пропущена: «{1}»"},
    {"no worked callsign after the own call: \"{1}\"",
     "после своего позывного нет позывного корреспондента: «{1}»"},
    {"frequency \"{1}\" is neither kHz nor a band; the QSO is kept without it",
     "частота «{1}» указана не в кГц и не обозначением диапазона; связь сохранена без неё"},

    // An ADIF log's framing and records.
    {"malformed tag \"{1}\"", "неверно записанный тег «{1}»"},
    {"{1} declares {2:d} characters, more than any {1} holds ({3:d}); the record is skipped",
     "у поля {1} объявлена длина {2}, а {1} не бывает длиннее {3}; запись пропущена"},
    {"the text ends inside {1} ({2:d} of {3:d} characters); the record is skipped",
     "текст обрывается внутри поля {1} (символов: {2} из {3}); запись пропущена"},
    {"the text ends before <EOR>", "текст обрывается до <EOR>"},
    {"no CALL", "нет поля CALL", true},
    {"no QSO_DATE", "нет поля QSO_DATE", true},
    {"QSO_DATE \"{1}\" is not a date (YYYYMMDD)", "QSO_DATE «{1}» — не дата (ГГГГММДД)", true},
    {"no TIME_ON", "нет поля TIME_ON", true},
    {"TIME_ON \"{1}\" is not a time of day (HHMM or HHMMSS)",
     "TIME_ON «{1}» — не время суток (ЧЧММ или ЧЧММСС)", true},
    {"FREQ \"{1}\" is not a frequency in MHz; the QSO is kept without it",
     "FREQ «{1}» — не частота в МГц; связь сохранена без неё"},

    // The robot's own look at a Cabrillo header.
    {"{1} is not a Cabrillo 3.0 tag", "{1} — не тег Cabrillo 3.0"},
    {"\"{1}\" is not a {2} value", "«{1}» — нестандартное значение {2}"},
    {"the form chose {1} {2}; the log's {3} stands",
     "в форме выбрано {1} {2}, но действует значение из отчёта: {3}"},
};

constexpr int kSlots = 10;  // "{0}" to "{9}"

struct Piece {
  std::string text;  // a literal; empty for a value
  int slot = -1;     // the value's number, or -1 for a literal
  bool digits = false;
};

struct Pattern {
  std::vector<Piece> english, russian;
  bool reason = false;
};

std::vector<Piece> Pieces(std::string_view text) {
  std::vector<Piece> pieces;
  std::string literal;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
      const std::size_t close = text.find('}', i);
      const std::string_view inside = text.substr(i + 1, close - i - 1);
      if (!literal.empty()) pieces.push_back({std::move(literal)});
      literal.clear();
      pieces.push_back({"", inside[0] - '0', inside.substr(1) == ":d"});
      i = close + 1;
      continue;
    }
    literal += text[i++];
  }
  if (!literal.empty()) pieces.push_back({std::move(literal)});
  return pieces;
}

// Parsed once, on the first problem shown.
const std::vector<Pattern>& Patterns() {
  static const std::vector<Pattern> patterns = [] {
    std::vector<Pattern> all;
    for (const Shape& shape : kShapes)
      all.push_back({Pieces(shape.english), Pieces(shape.russian), shape.reason});
    return all;
  }();
  return patterns;
}

using Values = std::array<std::string_view, kSlots>;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` from `at` on is `pieces` from `i` on, the values found put in `values`. A value takes the
// shortest text that lets the rest fit, so quoted text may itself hold quotes: the pattern's own end or
// next words decide where it stops.
bool Fits(const std::vector<Piece>& pieces, std::size_t i, std::string_view text, std::size_t at,
          Values& values, std::array<bool, kSlots>& bound) {
  if (i == pieces.size()) return at == text.size();
  const Piece& piece = pieces[i];
  if (piece.slot < 0 || bound[piece.slot]) {
    const std::string_view want = piece.slot < 0 ? std::string_view(piece.text) : values[piece.slot];
    return text.substr(at, want.size()) == want && Fits(pieces, i + 1, text, at + want.size(), values, bound);
  }
  // The literal after the value, if any, tells where the value may end.
  const Piece* next = i + 1 < pieces.size() && pieces[i + 1].slot < 0 ? &pieces[i + 1] : nullptr;
  std::size_t limit = text.size();  // past the last place the value may end
  if (piece.digits) {
    limit = at;
    while (limit < text.size() && IsDigit(text[limit])) ++limit;
  }
  bound[piece.slot] = true;
  for (std::size_t end = at + 1; end <= limit; ++end) {
    if (next) {
      end = text.find(next->text, end);
      if (end == std::string_view::npos || end > limit) break;
    } else if (i + 1 == pieces.size()) {
      end = text.size();  // a value at the end takes the rest
      if (end > limit) break;
    }
    values[piece.slot] = text.substr(at, end - at);
    if (Fits(pieces, i + 1, text, end, values, bound)) return true;
  }
  bound[piece.slot] = false;
  return false;
}

bool Russian(const Pattern& pattern, std::string_view text, std::string* out) {
  Values values{};
  std::array<bool, kSlots> bound{};
  if (!Fits(pattern.english, 0, text, 0, values, bound)) return false;
  for (const Piece& piece : pattern.russian) {
    if (piece.slot < 0) {
      *out += piece.text;
    } else {
      *out += values[piece.slot];
    }
  }
  return true;
}

// An ADIF record's reasons, two or more joined by ", ". A quoted value may hold ", " too, so each place
// it stands is tried as a joint.
bool Reasons(std::string_view text, std::string* out) {
  const std::size_t kept = out->size();
  for (const Pattern& pattern : Patterns()) {
    if (pattern.reason && Russian(pattern, text, out)) return true;
  }
  for (std::size_t joint = text.find(", "); joint != std::string_view::npos;
       joint = text.find(", ", joint + 1)) {
    for (const Pattern& pattern : Patterns()) {
      if (!pattern.reason || !Russian(pattern, text.substr(0, joint), out)) continue;
      *out += ", ";
      if (Reasons(text.substr(joint + 2), out)) return true;
      out->resize(kept);
    }
  }
  return false;
}

bool Body(std::string_view text, std::string* out) {
  for (const Pattern& pattern : Patterns()) {
    if (Russian(pattern, text, out)) return true;
  }
  return Reasons(text, out);
}

// Digits at the start of `text`, taken off it; "" when there are none.
std::string_view TakeNumber(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  const std::string_view number = text.substr(0, n);
  text.remove_prefix(n);
  return number;
}

bool Take(std::string_view& text, std::string_view word) {
  if (text.substr(0, word.size()) != word) return false;
  text.remove_prefix(word.size());
  return true;
}

// The place a problem names first: "line 42: " (a Cabrillo line, an ADIF line between records) or
// "record 17 (line 20): " (an ADIF record). Taken off `text` and put in Russian into `out`; nothing is
// taken from a message that names none.
void Place(std::string_view& text, std::string* out) {
  std::string_view rest = text;
  std::string_view record, line;
  if (Take(rest, "line ") && !(line = TakeNumber(rest)).empty() && Take(rest, ": ")) {
    *out += "строка ";
    *out += line;
    *out += ": ";
    text = rest;
    return;
  }
  rest = text;
  if (Take(rest, "record ") && !(record = TakeNumber(rest)).empty() && Take(rest, " (line ") &&
      !(line = TakeNumber(rest)).empty() && Take(rest, "): ")) {
    *out += "запись ";
    *out += record;
    *out += " (строка ";
    *out += line;
    *out += "): ";
    text = rest;
  }
}

}  // namespace

std::string ProblemText(Lang lang, const std::string& message) {
  if (lang != Lang::kRussian) return message;
  std::string_view text = message;
  std::string russian;
  russian.reserve(message.size() + message.size() / 2 + 32);
  Place(text, &russian);
  return Body(text, &russian) ? russian : message;
}

}  // namespace serve
