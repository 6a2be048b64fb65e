// The plug-in's engine scoring one entrant's log, as `zorvant score` runs it but with no file of its own:
// a contest sponsor scores thousands of logs at once, side by side, and none of them may leave a bad-QSO
// file or settings behind. What the files would hold plays no part in the score.
#ifndef ZORVANT_CHECK_ENGINE_RUN_H_
#define ZORVANT_CHECK_ENGINE_RUN_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/contest.h"
#include "logs/log_reader.h"
#include "report/report.h"

namespace check {

// The report's totals of a log; all 0 for a log that was not scored.
using Totals = zorvant::ReportTotals;

// A contact's texts as AddData0 takes them, each a C string.
struct ContactTexts {
  const char* ownCall;  // the contact's own, or the log's when the contact names none
  const char* call;
  const char* mode;
  const char* band;
  const char* rstSent;
  const char* rstRcvd;
  const char* exchSent;
  const char* exchRcvd;
  const char* prefix;
  const char* countryPrefix;
};

// Things one log's work leaves to the next log's, on any thread: a contest is thousands of logs of a few
// hundred contacts, and room made anew for each is room to find and fill each time. Take gives an empty
// `T{}` when none is spare.
template <typename T>
class Spares {
 public:
  T Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return T{};
    T spare = std::move(free_.back());
    free_.pop_back();
    return spare;
  }
  void Give(T spare) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(spare));
  }

 private:
  std::mutex mutex_;
  std::vector<T> free_;  // GUARDED_BY(mutex_)
};

// The engine's logs of runs that have ended: a cleared log keeps its tables' room and answers as a new one
// does.
using EngineRooms = Spares<std::unique_ptr<zorvant::QsoLog>>;

// One log through the engine: the reset, one AddData0 a contact in log order, and the report. Not for
// sharing between threads; each run is its own contest. With `rooms`, the run's log is one of theirs, given
// back when the run ends.
class EngineRun {
 public:
  EngineRun(const std::string& ownCall, const logs::QsoTime& start, EngineRooms* rooms = nullptr);
  ~EngineRun();
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  // AddData0's answer: true when the engine stored the contact (`dupe` then says whether as a dupe), false
  // when the contest refused it (band, mode, or a missing serial).
  bool Add(const ContactTexts& texts, const zorvant::OleDate& time, unsigned freqHz, bool* dupe);
  // The report, as `zorvant score` prints it; the run ends with it.
  Totals Report();

 private:
  class NoFiles;

  std::unique_ptr<NoFiles> files_;  // before the contest, which holds on to it
  zorvant::Contest contest_;
  EngineRooms* rooms_;
  std::unique_ptr<zorvant::QsoLog> room_;  // the contest's first log while it runs on the room's
};

// The contact's texts as `zorvant score` hands them to the engine.
ContactTexts TextsOf(const logs::LogContact& c, const std::string& ownCall);
zorvant::OleDate TimeOf(const logs::QsoTime& t);

}  // namespace check

#endif  // ZORVANT_CHECK_ENGINE_RUN_H_
