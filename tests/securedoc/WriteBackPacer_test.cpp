#include "securedoc/WriteBackPacer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os/Files.h"

namespace sekuvo {
namespace {

constexpr int64_t kKiB = 1024;

std::string InKiB(int64_t bytes) { return std::to_string(bytes / kKiB) + " KiB"; }

// A pacer that writes down what it asks for, in order, instead of asking the system.
class TRecordingPacer : public TWriteBackPacer {
 public:
  TRecordingPacer() : TWriteBackPacer(os::kInvalidFileHandle) {}
  std::vector<std::string> requests;

 protected:
  void StartWriteBack(int64_t offset, int64_t length) override {
    requests.push_back("write-back " + InKiB(offset) + " + " + InKiB(length));
  }
  void RequestSync() override { requests.push_back("sync"); }
};

struct TPacingCase {
  const char* what;
  std::vector<int64_t> writes;  // in KiB; -1 a failed write
  std::vector<std::string> requests;
};

// The write-back begins where the last one ended and covers all since, once a mebibyte has
// gathered; a sync is asked for once 16 MiB have come since the last was asked for, however the
// writes fall.
TEST(WriteBackPacerTest, AsksForWriteBackEachMebibyteAndASyncEachSixteen) {
  const std::vector<TPacingCase> cases = {
      {"less than a mebibyte in all", {1, 1022}, {}},
      {"exactly a mebibyte", {1024}, {"write-back 0 KiB + 1024 KiB"}},
      {"writes that straddle a mebibyte",
       {600, 600, 600, 600},
       {"write-back 0 KiB + 1200 KiB", "write-back 1200 KiB + 1200 KiB"}},
      {"a failed write counts nothing", {1023, -1, 0, 1}, {"write-back 0 KiB + 1024 KiB"}},
      {"one large write", {40960}, {"write-back 0 KiB + 40960 KiB", "sync"}},
      {"syncs counted from the last request",
       {17 * 1024, 15 * 1024, 1024},
       {"write-back 0 KiB + 17408 KiB", "sync", "write-back 17408 KiB + 15360 KiB",
        "write-back 32768 KiB + 1024 KiB", "sync"}},
  };
  for (const TPacingCase& c : cases) {
    SCOPED_TRACE(c.what);
    TRecordingPacer pacer;
    for (const int64_t kib : c.writes) pacer.Wrote(kib < 0 ? kib : kib * kKiB);
    EXPECT_EQ(pacer.requests, c.requests);
    EXPECT_TRUE(pacer.Finish());
  }
}

}  // namespace
}  // namespace sekuvo
