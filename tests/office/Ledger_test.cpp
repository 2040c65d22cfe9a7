// The ledger's files are the owner's alone from the moment they exist, whatever the umask, and
// an existing ledger is restricted before it is read.
#include "office/Ledger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/ScratchDir.h"

namespace sekuvo::test {
namespace {

namespace fs = std::filesystem;

// Sets the process's umask for the life of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

fs::perms ModeOf(const std::string& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

TEST(Ledger, ItsFileWriteAheadLogAndSharedMemoryAreTheOwnersOnly) {
  const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  struct Case {
    const char* what;
    bool existing;  // a ledger file left readable by everybody
  };
  for (const Case& c : {Case{"new", false}, Case{"existing and readable by all", true}}) {
    const ScratchDir dir;
    const std::string path = dir.At("ledger.sqlite");
    if (c.existing) {
      WriteFileContents(path, "");
      fs::permissions(path, fs::perms::all);
    }
    // Nothing narrows the mode the files are made with.
    const ScopedUmask open(0);
    office::TLedger ledger(path);
    office::TLedgerEntry entry;
    entry.messageNumber = "1";
    entry.result = "opened";
    ledger.Record(entry);
    for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
      ASSERT_TRUE(fs::exists(file)) << c.what << ": " << file;
      EXPECT_EQ(ModeOf(file), ownerOnly) << c.what << ": " << file;
    }
    EXPECT_EQ(ledger.Entries().size(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace sekuvo::test
