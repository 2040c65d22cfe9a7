/*
 * Keeps the questionnaire records in one SQLite table and decides which message number may be
 * opened. Claim looks first at the numbers in hand, in claimed_, then at the opened rows; after
 * the work Record adds a row, and Release gives back a number that was not opened. The mutex
 * guards both the connection and claimed_, so that a check and its reservation are one step.
 * Statements live within a single method, and a failed prepare or step leaves as an ELedger.
 */
#include "office/Ledger.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>

#include "os/Errors.h"
#include "os/Files.h"

namespace sekuvo::office {
namespace {

constexpr const char* kLedgerName = "sekuvo-office-ledger.sqlite";

// The partial unique index covers opened rows only: a number may have several refused or duplicate
// rows, but a second opened row makes the insert in Record fail. IF NOT EXISTS lets the same text
// run on an existing ledger.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS questionnaire ("
    " id INTEGER PRIMARY KEY, message TEXT NOT NULL, respondent TEXT NOT NULL,"
    " survey TEXT NOT NULL, size INTEGER NOT NULL, secured_size INTEGER NOT NULL,"
    " source TEXT NOT NULL, written TEXT NOT NULL, time TEXT NOT NULL, result TEXT NOT NULL,"
    " problem TEXT NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS opened_once ON questionnaire(message)"
    " WHERE result = 'opened';";

struct TStatementFinalize {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementFinalize>;

TStatement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    throw ELedger(std::string("the ledger: ") + sqlite3_errmsg(db));
  }
  return TStatement(statement);
}

// Columns count from 1 here and from 0 in Column. SQLITE_TRANSIENT makes SQLite take its own copy,
// so the text need not outlive the call.
void Bind(sqlite3_stmt* statement, int column, const std::string& text) {
  sqlite3_bind_text(statement, column, text.data(), static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
}

// The pointer belongs to the statement and lasts only until its next step, so the text is copied
// out; NULL becomes an empty string.
std::string Column(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text != nullptr ? text : "";
}

std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[sizeof "2026-12-21T10:00:00Z"];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Makes the ledger's file, when it is new, readable and writable by its owner only before
// SQLite opens it: SQLite itself would create it with the default mode (0644 less the umask)
// for as long as it takes to restrict it. SQLite gives its write-ahead log and shared-memory
// files the database file's mode, so they are the owner's only too. An existing ledger is
// restricted as well, before anything is read from it.
void CreateOwnersOnly(const std::string& path) {
  const os::FileHandle file = os::FileOpenAppend(path);
  if (file == os::kInvalidFileHandle) {
    throw ELedger("cannot open the ledger " + path + ": " +
                  os::SystemErrorText(os::GetLastError()));
  }
  // Closed before SQLite opens the file: under POSIX, closing any descriptor of a file drops the
  // locks the process holds on it, which would include SQLite's.
  os::FileClose(file);
  std::error_code unused;
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, unused);
}

}  // namespace

std::string LedgerPathIn(const std::string& outDir) {
  return (std::filesystem::path(outDir) / kLedgerName).string();
}

TLedger::TLedger(const std::string& path) {
  CreateOwnersOnly(path);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // SQLite hands back a connection even when opening fails, unless memory ran out; its message
    // is copied before the close frees it.
    const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw ELedger("cannot open the ledger " + path + ": " + reason);
  }
  // Waits up to 10 seconds for a lock held by another connection, such as a second run on the same
  // ledger, before a call fails as busy.
  sqlite3_busy_timeout(db_, 10000);
  try {
    // A write-ahead log synced at its checkpoints: each entry is one cheap transaction.
    Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    Execute(kSchema);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the connection is closed here.
    sqlite3_close(db_);
    throw;
  }
}

TLedger::~TLedger() { sqlite3_close(db_); }

void TLedger::Execute(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string reason = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw ELedger("the ledger: " + reason);
  }
}

bool TLedger::Claim(const std::string& messageNumber) {
  const std::lock_guard lock(mutex_);
  if (claimed_.contains(messageNumber)) return false;
  const TStatement query =
      Prepare(db_, "SELECT 1 FROM questionnaire WHERE message = ?1 AND result = 'opened' LIMIT 1");
  Bind(query.get(), 1, messageNumber);
  // A row means the number was opened before, in this run or an earlier one; no row leaves it
  // free. An error must not pass for free, or a number could be opened twice.
  const int step = sqlite3_step(query.get());
  if (step != SQLITE_ROW && step != SQLITE_DONE) {
    throw ELedger(std::string("the ledger: ") + sqlite3_errmsg(db_));
  }
  if (step == SQLITE_ROW) return false;
  claimed_.insert(messageNumber);
  return true;
}

void TLedger::Release(const std::string& messageNumber) {
  const std::lock_guard lock(mutex_);
  claimed_.erase(messageNumber);
}

void TLedger::Record(TLedgerEntry entry) {
  const std::lock_guard lock(mutex_);
  // Taken under the lock, so that times follow the order of the ids as long as the clock is not
  // set back.
  entry.time = NowUtc();
  const TStatement insert =
      Prepare(db_,
              "INSERT INTO questionnaire (message, respondent, survey, size, secured_size, source,"
              " written, time, result, problem) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  Bind(insert.get(), 1, entry.messageNumber);
  Bind(insert.get(), 2, entry.respondent);
  Bind(insert.get(), 3, entry.survey);
  sqlite3_bind_int64(insert.get(), 4, entry.plainSize);
  sqlite3_bind_int64(insert.get(), 5, static_cast<sqlite3_int64>(entry.securedSize));
  Bind(insert.get(), 6, entry.source);
  Bind(insert.get(), 7, entry.written);
  Bind(insert.get(), 8, entry.time);
  Bind(insert.get(), 9, entry.result);
  Bind(insert.get(), 10, entry.problem);
  if (sqlite3_step(insert.get()) != SQLITE_DONE) {
    throw ELedger(std::string("cannot record in the ledger: ") + sqlite3_errmsg(db_));
  }
  // An opened row ends the reservation only after the insert succeeded, since from then on the
  // table itself answers Claim. After another result or a failed insert the number stays in
  // claimed_ until Release.
  if (entry.result == "opened") claimed_.erase(entry.messageNumber);
}

std::vector<TLedgerEntry> TLedger::Entries() {
  const std::lock_guard lock(mutex_);
  const TStatement query = Prepare(
      db_,
      "SELECT message, respondent, survey, size, secured_size, source, written, time, result,"
      " problem FROM questionnaire ORDER BY id");
  std::vector<TLedgerEntry> entries;
  int step = 0;
  while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
    TLedgerEntry& entry = entries.emplace_back();
    entry.messageNumber = Column(query.get(), 0);
    entry.respondent = Column(query.get(), 1);
    entry.survey = Column(query.get(), 2);
    entry.plainSize = sqlite3_column_int64(query.get(), 3);
    entry.securedSize = static_cast<uint64_t>(sqlite3_column_int64(query.get(), 4));
    entry.source = Column(query.get(), 5);
    entry.written = Column(query.get(), 6);
    entry.time = Column(query.get(), 7);
    entry.result = Column(query.get(), 8);
    entry.problem = Column(query.get(), 9);
  }
  // The loop also ends on an error; throwing keeps a list cut short from passing for the whole
  // ledger.
  if (step != SQLITE_DONE) throw ELedger(std::string("the ledger: ") + sqlite3_errmsg(db_));
  return entries;
}

}  // namespace sekuvo::office
