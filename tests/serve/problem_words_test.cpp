// The reader's problems in Russian on Russian pages: every shape the reader has, its values untouched, and
// nothing it has not learnt half translated.
#include "serve/problem_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "logs/log_reader.h"
#include "serve/preview.h"
#include "tests/serve/robot_fixture.h"

namespace serve::testing {
namespace {

namespace fs = std::filesystem;

// Each case pairs a problem the reader words in English with the Russian that ProblemText must
// give for it. Line and record numbers, quoted values, counts and the system's own reasons must
// come through character for character, and only the words around them change.
TEST(ProblemWordsTest, EachShapeHasRussianWordsAroundTheLogsOwnValues) {
  struct Case {
    const char* english;
    const char* russian;
  };
  // The quote case shows how a quoted value is found. In "2026-03-14 \"18:01\" the first and last
  // quotes bound the value, so the inner \" stays and the Russian reads «2026-03-14 \"18:01». The
  // last cases pin the fallback: an unknown message, or a list with one unknown item, comes back
  // whole in English and is never half translated. The empty string maps to itself.
  const Case cases[] = {
      {"the file is empty", "файл пуст"},
      {"neither an ADIF nor a Cabrillo log", "это не отчёт ни в формате ADIF, ни в формате Cabrillo"},
      {"cannot be read: it is a folder", "не удаётся прочитать: это папка"},
      // The system's own reason stays as the system gave it.
      {"cannot be read: Permission denied", "не удаётся прочитать: Permission denied"},
      {"read error after 20000 bytes: Input/output error",
       "ошибка чтения (прочитано байт: 20000): Input/output error"},
      {"line 3: more than 4096 characters; the line is skipped",
       "строка 3: символов больше, чем допустимо (4096); строка пропущена"},
      {"line 12: not a Cabrillo line: \"this line has no tag\"",
       "строка 12: это не строка формата Cabrillo: «this line has no tag»"},
      {"line 9: a QSO needs frequency, mode, date, time, own call and worked call: \"QSO: 7040 RY\"",
       "строка 9: в строке связи должны быть частота, вид работы, дата, время, свой позывной и позывной "
       "корреспондента: «QSO: 7040 RY»"},
      // A quote inside the quoted text belongs to the text.
      {"line 7: date and time \"2026-03-14 \"18:01\" are not YYYY-MM-DD HHMM",
       "строка 7: дата и время «2026-03-14 \"18:01» не в формате ГГГГ-ММ-ДД ЧЧММ"},
      {"line 8: its fields fit no contest layout (an RST and a serial on each side, perhaps a transmitter ID "
       "after them); the line is skipped: \"QSO: 7040 RY 2026-03-14 1406 OK2ZA 599 1 2 3 K1AB 599 4 5...\"",
       "строка 8: поля строки не укладываются ни в одну схему обмена (RST и контрольный номер с каждой "
       "стороны, возможно, с номером передатчика после них); строка пропущена: «QSO: 7040 RY 2026-03-14 1406 "
       "OK2ZA 599 1 2 3 K1AB 599 4 5...»"},
      {"line 9: no worked callsign after the own call: \"QSO:  7040 RY 2026-03-14 1406 OK2ZA <b>x</b> 005\"",
       "строка 9: после своего позывного нет позывного корреспондента: «QSO:  7040 RY 2026-03-14 1406 OK2ZA "
       "<b>x</b> 005»"},
      {"line 4: frequency \"7O40\" is neither kHz nor a band; the QSO is kept without it",
       "строка 4: частота «7O40» указана не в кГц и не обозначением диапазона; связь сохранена без неё"},
      {"line 3: malformed tag \"<CALL:x>\"", "строка 3: неверно записанный тег «<CALL:x>»"},
      {"record 2 (line 4): CALL declares 9999999999 characters, more than any CALL holds (255); the record "
       "is "
       "skipped",
       "запись 2 (строка 4): у поля CALL объявлена длина 9999999999, а CALL не бывает длиннее 255; запись "
       "пропущена"},
      {"record 7 (line 10): the text ends inside COMMENT (3 of 40 characters); the record is skipped",
       "запись 7 (строка 10): текст обрывается внутри поля COMMENT (символов: 3 из 40); запись пропущена"},
      {"record 2 (line 1): the text ends before <EOR>", "запись 2 (строка 1): текст обрывается до <EOR>"},
      // A record's reasons come in a list; a quoted value may hold the list's own ", ".
      {"record 1 (line 1): no CALL, no QSO_DATE, no TIME_ON",
       "запись 1 (строка 1): нет поля CALL, нет поля QSO_DATE, нет поля TIME_ON"},
      {"record 3 (line 5): QSO_DATE \"14, 03\" is not a date (YYYYMMDD), TIME_ON \"25:61\" is not a time of "
       "day (HHMM or HHMMSS)",
       "запись 3 (строка 5): QSO_DATE «14, 03» — не дата (ГГГГММДД), TIME_ON «25:61» — не время суток (ЧЧММ "
       "или ЧЧММСС)"},
      {"record 4 (line 6): FREQ \"14,0x\" is not a frequency in MHz; the QSO is kept without it",
       "запись 4 (строка 6): FREQ «14,0x» — не частота в МГц; связь сохранена без неё"},
      {"line 4: FOO-BAR is not a Cabrillo 3.0 tag", "строка 4: FOO-BAR — не тег Cabrillo 3.0"},
      {"line 5: \"SO-HIGH\" is not a CATEGORY-POWER value",
       "строка 5: «SO-HIGH» — нестандартное значение CATEGORY-POWER"},
      {"line 6: the form chose CATEGORY-MODE CW; the log's DIGI stands",
       "строка 6: в форме выбрано CATEGORY-MODE CW, но действует значение из отчёта: DIGI"},
      {"line 6: the form chose CATEGORY-STATION FIXED; the log's my own stands stands",
       "строка 6: в форме выбрано CATEGORY-STATION FIXED, но действует значение из отчёта: my own stands"},
      // Words the table does not know come back whole, in English, place and all.
      {"line 5: something the reader has newly learnt to say",
       "line 5: something the reader has newly learnt to say"},
      {"record 1 (line 1): no CALL, something new", "record 1 (line 1): no CALL, something new"},
      {"line x: the file is empty", "line x: the file is empty"},
      {"", ""},
  };
  // Every case is checked in both languages, so one table entry covers the Russian page and the
  // English one.
  for (const Case& c : cases) {
    EXPECT_EQ(ProblemText(Lang::kRussian, c.english), c.russian);
    // English is the identity. NoProblemOfAnyLogComesBackInEnglish relies on this: a Russian
    // result equal to its input means the table did not know the message.
    EXPECT_EQ(ProblemText(Lang::kEnglish, c.english), c.english);
  }
}

// The problems as the answer lists them, read the way the robot reads an upload (the form choosing a mode
// the header need not share), besides the reader's own pass with this contest's layout for the cross-check.
std::vector<std::string> ProblemsOf(const std::string& scratch, const std::string& name,
                                    const std::string& log) {
  // Gathers messages from the upload path that the robot uses and from the bare reader, so a
  // message that only one of them produces is still covered.
  std::vector<std::string> found;
  PreviewSettings settings;
  // The start falls on 2026-03-14, the day the odd logs' contacts carry.
  settings.start = {2026, 3, 14, 14, 0, 0};
  settings.startText = "2026-03-14 14:00";
  settings.scratch = scratch;
  // The form picks CW, so a header saying DIGI yields the "form chose CATEGORY-MODE CW; the log's
  // DIGI stands" problem.
  settings.chosen = {{"CATEGORY-MODE", "CW"}};
  // The upload's messages are taken as they are. The reader's messages below carry the file name
  // first and have to be cut.
  for (const LineProblem& problem : ReadUpload(name, log, settings).problems)
    found.push_back(problem.message);
  // The log is read once under each layout, so problems that only one layout reports are gathered
  // too.
  for (const logs::QsoLayout layout : {logs::QsoLayout::kAnyContest, logs::QsoLayout::kSerials}) {
    logs::LogStream stream(name, std::string_view(log));
    stream.set_layout(layout);
    // The reader puts the name and ": " before each problem. For "OK2ZA.adi" (9 characters) the
    // message starts at index 11.
    for (const std::string& problem : logs::ReadLog(stream).problems)
      found.push_back(problem.substr(name.size() + 2));
  }
  return found;
}

// Collects every message the reader can produce and fails on any that the Russian table hands back
// unchanged. The sources are the repository's logs, crafted faulty logs, a folder read as a log,
// and damaged copies of the samples.
TEST(ProblemWordsTest, NoProblemOfAnyLogComesBackInEnglish) {
  // One scratch folder serves as the preview's scratch space and, further down, as the folder the
  // reader is asked to read.
  const std::string scratch = NewFolder();
  std::set<std::string> messages, english;
  auto take = [&](const std::vector<std::string>& found) { messages.insert(found.begin(), found.end()); };

  // Every log the repository holds.
  for (const char* folder : {"/tests/data", "/data"}) {
    // Both data folders are walked recursively under the source directory.
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(std::string(ZORVANT_SOURCE_DIR) + folder)) {
      const std::string extension = entry.path().extension().string();
      // Only files with a log extension are read. Anything else in the folders is skipped.
      if (!entry.is_regular_file() || (extension != ".adi" && extension != ".log" && extension != ".cbr"))
        continue;
      // ReadSource takes a path relative to the source directory, so the walked path is made
      // relative first.
      take(ProblemsOf(scratch, entry.path().filename().string(),
                      ReadSource(fs::relative(entry.path(), ZORVANT_SOURCE_DIR).string())));
    }
  }

  // Logs with each fault the reader tells, each with at least one.
  const std::string odd[] = {
      "",
      "hello",
      "START-OF-LOG: 3.0\nCALLSIGN: OK2ZA\nX-LONG: " + std::string(5000, 'x') + "\nEND-OF-LOG:\n",
      "START-OF-LOG: 3.0\n"
      "CALLSIGN: OK2ZA\n"
      "CATEGORY-POWER: SO-HIGH\n"
      "CATEGORY-MODE: DIGI\n"
      "FOO-BAR: x\n"
      "this line has no tag\n"
      "QSO: 7040 RY 2026-03-14\n"
      "QSO:  1838 RY 2026-03-14 18:01 OK2ZA        599 002  OE4YHY/P      599 001\n"
      "QSO:  7040 RY 2026-03-14 1406 OK2ZA <b>x</b> 005\n"
      "QSO:  7O40 RY 2026-03-14 1407 OK2ZA         599 003  W5OOI         599 004\n"
      "QSO:  7040 RY 2026-03-14 1408 OK2ZA 599 1 2 3 K1AB 599 4 5 6\n"
      "END-OF-LOG:\n",
      "<ADIF_VER:5>3.1.4<EOH>\n"
      "<CALL:4>K1AB<QSO_DATE:8>20260314<TIME_ON:4>1401<FREQ:4>14,x<EOR>\n"
      "<QSO_DATE:8>2026031x<TIME_ON:4>2561<EOR>\n"
      "<CALL:4>K3AA<EOR>\n"
      "<CALL:4>K4AA<QSO_DATE:8>20260314<TIME_ON:4>1402<EOR><CALL:x>\n"
      "<CALL:9999999999>K5AA<EOR>\n"
      "<CALL:4>K6AA<QSO_DATE:8>20260314<TIME_ON:4>1403<COMMENT:40>cut",
      "<CALL:4>K1AB<QSO_DATE:8>20260314<TIME_ON:4>1401",
  };
  for (const std::string& log : odd) {
    // A log that begins with "START" gets a .log name and any other gets .adi, so each reaches the
    // reader whose faults it was written to trigger.
    const std::vector<std::string> found =
        ProblemsOf(scratch, log.rfind("START", 0) == 0 ? "OK2ZA.log" : "OK2ZA.adi", log);
    // Each crafted log must report at least one problem. A log that silently passes would
    // otherwise add nothing unnoticed.
    EXPECT_FALSE(found.empty()) << log.substr(0, 200);
    take(found);
  }
  // Reading the folder itself produces the "it is a folder" problem. Its prefix is the folder path
  // plus ": ".
  const logs::LogReadResult folder = logs::ReadLog(scratch);
  for (const std::string& problem : folder.problems) messages.insert(problem.substr(scratch.size() + 2));

  // The bundled logs cut short and with bytes overwritten, for whatever the reader makes of damage.
  std::mt19937 random(20260314);
  for (const char* sample : {"data/sample-contest.adi", "data/sample-contest.cbr"}) {
    const std::string whole = ReadSource(sample);
    for (int i = 0; i < 200; ++i) {
      // Up to a third of the sample is cut from its end. For example, a 3000-byte file loses
      // between 0 and 999 bytes.
      std::string log = whole.substr(0, whole.size() - random() % (whole.size() / 3));
      // Five random positions are overwritten with characters from the 11-character set,
      // characters that take part in tags, separators and numbers.
      for (int hits = 0; hits < 5; ++hits) log[random() % log.size()] = "<>:\" 0x\n,9-"[random() % 11];
      // The text is parsed under the name "d", so the prefix "d: " is 3 characters long.
      for (const std::string& problem : logs::ParseLogText("d", log).problems)
        messages.insert(problem.substr(3));
    }
  }

  // Any message the Russian table returns unchanged counts as still in English.
  for (const std::string& message : messages) {
    if (ProblemText(Lang::kRussian, message) == message) english.insert(message);
  }
  // All the leftovers are printed together, so one run lists every missing translation.
  EXPECT_TRUE(english.empty()) << "still in English: " << ::testing::PrintToString(english);
  // The scratch folder is removed only on this path. An earlier ASSERT-free failure still reaches
  // it, since EXPECT does not return.
  fs::remove_all(scratch);
}

// A browser asking for Russian sends a log with two faulty lines, and only the preview is checked.
TEST_F(RobotTest, ARussianAnswerTellsTheProblemsInRussianAndTheLinesAsTheyAre) {
  Browser russian = NewBrowser();
  russian.acceptLanguage = "ru";
  const std::string log =
      "START-OF-LOG: 3.0\r\n"
      "CALLSIGN: OK2ZA\r\n"
      "QSO:  1838 RY 2026-03-14 1402 OK2ZA         599 001  W5OOI         599 001\r\n"
      "QSO:  1838 RY 2026-03-14 18:01 OK2ZA        599 002  OE4YHY/P      599 001\r\n"
      "QSO:  7040 RY 2026-03-14 1406 OK2ZA <b>x</b> 005\r\n"
      "END-OF-LOG:\r\n";
  const Visit visit = SendLog(russian, "ok2za.log", log, "ok2za@example.org", false);
  ASSERT_EQ(visit.preview.status, 200);
  // The problems section is taken by its id.
  const std::string problems = ById(visit.preview.body, "problems");
  EXPECT_NE(problems.find("4строка 4: дата и время «2026-03-14 18:01» не в формате ГГГГ-ММ-ДД ЧЧММ"
                          "QSO:  1838 RY 2026-03-14 18:01 OK2ZA        599 002  OE4YHY/P      599 001"),
            std::string::npos)
      << problems;
  EXPECT_NE(
      problems.find("5строка 5: после своего позывного нет позывного корреспондента: «QSO:  7040 RY "
                    "2026-03-14 1406 OK2ZA <b>x</b> 005»QSO:  7040 RY 2026-03-14 1406 OK2ZA <b>x</b> 005"),
      std::string::npos)
      << problems;
  // The log's text, quoted in the Russian words too, is shown as text, never as markup.
  EXPECT_EQ(visit.preview.body.find("<b>x"), std::string::npos);
}

}  // namespace
}  // namespace serve::testing
