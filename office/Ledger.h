// The office's ledger: a record, in an SQLite database, of every questionnaire the office met:
// its message number, respondent, survey, sizes, where it came from, the name it was written
// under, when, and what became of it (opened, refused, duplicate). A message number opened once
// is never opened again: a second copy is a duplicate, and a run stopped half-way, run again,
// goes on with what it had not opened yet.
//
// One database connection, shared by the run's workers: every member may be called from any
// thread (calls are serialised). The file and its write-ahead log are made readable by their
// owner only, before SQLite opens them. Failures raise ELedger with SQLite's reason.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "rtl/Exception.h"

struct sqlite3;

namespace sekuvo::office {

class ELedger : public Exception {
  using Exception::Exception;
};

struct TLedgerEntry {
  std::string messageNumber, respondent, survey;
  int64_t plainSize = -1;
  uint64_t securedSize = 0;
  std::string source;   // the file, or the mail store's file and message
  std::string written;  // the questionnaire's path when opened
  std::string time;     // UTC, ISO 8601, set by Record
  std::string result;   // "opened", "refused" or "duplicate"
  std::string problem;  // why it was refused
};

class TLedger {
 public:
  // Opens the database `path`, making it and its table when new.
  explicit TLedger(const std::string& path);
  ~TLedger();
  TLedger(const TLedger&) = delete;
  TLedger& operator=(const TLedger&) = delete;

  // Reserves `messageNumber` for one opening: false when it was opened before, or is being
  // opened now by another worker. A reservation ends with Record or Release.
  bool Claim(const std::string& messageNumber);
  void Release(const std::string& messageNumber);
  // Adds the entry with the time now; an opened entry ends its number's reservation.
  void Record(TLedgerEntry entry);
  // Every entry, in the order recorded.
  std::vector<TLedgerEntry> Entries();

 private:
  void Execute(const char* sql);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::set<std::string> claimed_;
};

// The ledger's file in an output folder, where none is given.
std::string LedgerPathIn(const std::string& outDir);

}  // namespace sekuvo::office
