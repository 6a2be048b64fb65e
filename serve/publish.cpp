/*
 * Checks every call's current version and stores the outcome as one publication. CheckAndPublish
 * reads the latest versions through the store, cross-checks and scores them, then builds the
 * results text, summary, places and a UBN report for each log. The log list is sorted by place,
 * made into the English results page, and handed to the store with every QSO's verdict. If the
 * store fails to give back any log's bytes, nothing is published.
 */
#include "serve/publish.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>

#include "check/cross_check.h"
#include "check/entries.h"
#include "check/reports.h"
#include "engine/export_state.h"
#include "serve/pages.h"

namespace serve {

std::string LogFileName(const std::string& call, const std::string& format) {
  // An ADIF log gets ".adi"; any other format gets ".log".
  return zorvant::CabrilloFileBase(call) + (format == "ADIF" ? ".adi" : ".log");
}

Publication CheckAndPublish(Store& store, const CheckSettings& settings, const std::string& now) {
  const std::vector<Received> latest = store.Latest();
  // A version is never changed once stored, so reading each by its id keeps the set as listed. A log the
  // database would not give back is not a log that cannot be read: then nothing is published.
  std::mutex failing;
  std::exception_ptr failure;
  std::vector<check::HeldLog> held;
  held.reserve(latest.size());
  for (const Received& log : latest) {
    held.push_back({LogFileName(log.call, log.format), log.call, [&, id = log.id] {
                      try {
                        return store.Bytes(id);
                      } catch (const StoreError&) {
                        std::lock_guard<std::mutex> lock(failing);
                        // Readers may run on several threads, so the mutex guards this; only the
                        // first failure is kept.
                        if (!failure) failure = std::current_exception();
                        return std::string();
                      }
                    }});
  }
  check::Entries entries;
  check::ReadEntries(held, settings.start, settings.threads, &entries);
  // Raised only after reading is done, so no publication is built from a log that stood in as
  // empty.
  if (failure) std::rethrow_exception(failure);
  check::CrossCheck crossCheck(entries, settings.threads);
  check::Rules rules = settings.rules;
  rules.window = settings.window;
  rules.start = check::SecondsOf(settings.start);
  crossCheck.Run(rules);
  check::ScoreChecked(entries, settings.start, settings.threads);

  check::ReportSettings report;
  report.folder = "the logs received";
  report.start = settings.startText;
  report.end = settings.endText;
  report.window = settings.window;
  report.miscopyBoth = rules.miscopyBoth;

  Publication p;
  p.published = now;
  p.window = settings.window;
  p.resultsText = check::ResultsText(entries, report);
  p.summary = check::SummaryText(entries, report);
  std::vector<int> place(entries.logs.size(), 0);
  int next = 0;
  // Ranking lists indices best first, so ranked logs get places 1, 2, 3 and the rest keep 0: a
  // Ranking of {2, 0} gives places {2, 0, 1}.
  for (const std::size_t i : check::Ranking(entries)) place[i] = ++next;
  std::vector<std::string> ubn(entries.logs.size());
  check::InParallel(
      entries.logs.size(), settings.threads,
      [&](std::size_t i) {
        const check::Entry& log = entries.logs[i];
        // A log that could not be read gets its error as its report.
        ubn[i] = log.error.empty() ? check::UbnReport(entries, crossCheck, i, report) : log.error + "\n";
      },
      nullptr);
  for (std::size_t i = 0; i < entries.logs.size(); ++i) {
    const check::Entry& log = entries.logs[i];
    PublishedLog out;
    // Relies on entries.logs[i] being the log read from latest[i], in the order held was built.
    out.call = latest[i].call;
    out.log = latest[i].id;
    out.place = place[i];
    out.claimed = log.claimed;
    out.checked = log.checked;
    out.categories = latest[i].categories;
    out.email = latest[i].email;
    const auto begin = entries.qsos.begin() + static_cast<std::ptrdiff_t>(log.first);
    out.removed =
        static_cast<int>(std::count_if(begin, begin + static_cast<std::ptrdiff_t>(log.count),
                                       [](const check::Qso& q) { return check::Removed(q.verdict); }));
    out.ubn = std::move(ubn[i]);
    p.logs.push_back(std::move(out));
  }
  std::stable_sort(p.logs.begin(), p.logs.end(), [](const PublishedLog& a, const PublishedLog& b) {
    // Place 0 counts as 1 << 30, so unchecked logs come last, kept in store order by the stable
    // sort: places 0, 2, 1 sort to 1, 2, 0.
    return (a.place == 0 ? 1 << 30 : a.place) < (b.place == 0 ? 1 << 30 : b.place);
  });
  // The public page in English as published; the robot makes it in the other languages from the same logs.
  p.resultsHtml = ResultsPage(PageContext{Lang::kEnglish, "", "/results"}, now, p.logs);
  p.id = store.Publish(p, [&](const std::function<void(const Publication::Class&)>& add) {
    for (const check::Qso& q : entries.qsos) {
      add({latest[q.log].id, q.line, entries.calls[q.call], check::VerdictName(q.verdict)});
    }
  });
  return p;
}

}  // namespace serve
