// The database's schema steps: each run once, in order, whole or not at all; a database of a newer schema is
// never touched.
#include "serve/store.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "serve/sqlite.h"
#include "tests/serve/robot_fixture.h"

namespace serve::testing {
namespace {

// Each test gets its own fixture object, so each test gets its own folder_ from NewFolder(), and
// TearDown deletes the whole folder and its database file.
class StoreTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path() const { return folder_ + "/zorvant.db"; }

 private:
  std::string folder_ = NewFolder();
};

TEST_F(StoreTest, SchemaStepsRunOnceInOrderAndKeepWhatIsStored) {
  const std::vector<Migration> first = {SchemaMigrations()[0]};
  {
    Store store(Path(), first);
    EXPECT_EQ(store.SchemaVersion(), 1);
    store.SetSetting("sponsor_key", "kept");
  }
  // A later zorvant adds a step: it runs on the old database and leaves its rows as they were.
  std::vector<Migration> later = first;
  // Step 2 inserts exactly one row, so a count of 1 later shows it ran once, even though the
  // database is opened three times with it.
  later.push_back({2, "CREATE TABLE notes (text TEXT NOT NULL); INSERT INTO notes VALUES ('step 2 ran');"});
  {
    Store store(Path(), later);
    EXPECT_EQ(store.SchemaVersion(), 2);
    EXPECT_EQ(store.Setting("sponsor_key"), "kept");
  }
  // A third open with the same steps must find version 2 already applied and skip step 2; if step
  // 2 ran again, the notes count would be 2.
  Store again(Path(), later);
  Connection db(Path());
  Statement notes(db, "SELECT COUNT(*) FROM notes");
  ASSERT_TRUE(notes.Step());
  EXPECT_EQ(notes.Int(0), 1);
}

TEST_F(StoreTest, AFailingStepLeavesTheDatabaseAsItWas) {
  { Store store(Path(), {SchemaMigrations()[0]}); }
  const std::vector<Migration> broken = {SchemaMigrations()[0],
                                         {2, "CREATE TABLE half (x); INSERT INTO no_such_table VALUES (1);"}};
  EXPECT_THROW(Store(Path(), broken), StoreError);
  Store store(Path(), {SchemaMigrations()[0]});
  EXPECT_EQ(store.SchemaVersion(), 1);
  Connection db(Path());
  Statement half(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'half'");
  ASSERT_TRUE(half.Step());
  EXPECT_EQ(half.Int(0), 0);
}

TEST_F(StoreTest, ClassesPublishedBeforeTheyWereKeptALogARowAreKeptUntilTheNextPublication) {
  std::vector<Migration> before;
  for (const Migration& step : SchemaMigrations()) {
    // Only the steps below version 6 are kept, which builds the older schema that the rows below
    // are written against.
    if (step.version < 6) before.push_back(step);
  }
  // The leading 1 in each Publication::Class is what later appears in the log column, tying every
  // new row to the log inserted with id 1.
  auto classesOf = [](std::vector<std::array<std::string, 3>> rows) {
    return [rows](const std::function<void(const Publication::Class&)>& add) {
      for (const auto& [line, worked, name] : rows) add({1, std::stoi(line), worked, name});
    };
  };
  {
    Store old(Path(), before);
    Connection db(Path());
    // This log row with id 1 exists so that the class rows below have a log to refer to.
    db.Exec(
        "INSERT INTO logs (id, call, version, receipt, received, email, remote, label, format, sha256, size, "
        "bytes, categories, contacts, qsos, points, mults, dupes, score, counted) VALUES (1, 'OK1HON', 1, "
        "'CODE00000001', '2026-03-14 20:00:00', '', '', 'a.log', 'Cabrillo', '', 1, 'x', '', 2, 2, 4, 2, 0, "
        "8, 1)");
    // As the previous zorvant wrote them, a row a contact.
    db.Exec(
        "INSERT INTO publications (id, published, window, results_html, results_text, summary) "
        "VALUES (1, '2026-03-15 10:00:00', 3, '', '', '');"
        "INSERT INTO classes (publication, log, line, worked, class) "
        "VALUES (1, 1, 13, 'OK2ZB', 'NIL'), (1, 1, 12, 'OK2ZA', 'confirmed')");
  }
  auto rows = [&] {
    Connection db(Path());
    Statement q(db, "SELECT publication, log, line, worked, class FROM classes ORDER BY line");
    std::vector<std::string> all;
    while (q.Step()) {
      all.push_back(std::to_string(q.Int(0)) + " " + std::to_string(q.Int(1)) + " " +
                    std::to_string(q.Int(2)) + " " + q.Text(3) + " " + q.Text(4));
    }
    return all;
  };
  // Opening without an explicit list of steps must upgrade the old database and leave both rows in
  // place. They are read ordered by line, so 12 comes before 13 even though 13 was inserted first.
  Store store(Path());
  EXPECT_EQ(rows(), (std::vector<std::string>{"1 1 12 OK2ZA confirmed", "1 1 13 OK2ZB NIL"}));
  // A worked call is whatever the log held there, quotes, backslashes and control bytes too.
  const std::int64_t next =
      store.Publish(Publication{}, classesOf({{"14", "OK1KZ", "unique"}, {"15", "O\"K\\1\x01\x7f", "NIL"}}));
  // Only the new publication's rows remain: both old rows for publication 1 are gone once this
  // publication is stored.
  EXPECT_EQ(rows(), (std::vector<std::string>{std::to_string(next) + " 1 14 OK1KZ unique",
                                              std::to_string(next) + " 1 15 O\"K\\1\x01\x7f NIL"}));
}

TEST_F(StoreTest, ADatabaseOfANewerSchemaIsRefused) {
  {
    Connection db(Path());
    // The database has no tables, only user_version set to 99.
    db.Exec("PRAGMA user_version = 99");
  }
  try {
    Store store(Path());
    FAIL() << "opened";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("schema version 99, newer than this zorvant's"), std::string::npos)
        << e.what();
  }
  Connection db(Path());
  Statement tables(db, "SELECT COUNT(*) FROM sqlite_master");
  ASSERT_TRUE(tables.Step());
  // Zero tables shows that the refused open created nothing.
  EXPECT_EQ(tables.Int(0), 0);
}

}  // namespace
}  // namespace serve::testing
