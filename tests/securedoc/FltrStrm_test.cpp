#include "securedoc/FltrStrm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/securedoc/support/TestStreams.h"
#include "tests/support/MessageOf.h"

namespace sekuvo {
namespace {

using test::ContentOf;
using test::Fill;
using test::MessageOf;
using test::PatternBytes;
using test::TFailingSource;
using test::TRefusingStream;

// A stage that records every step call with the bytes it was offered. Its data step passes on
// whole units of `unit` bytes; its trailer passes on everything left.
class TRecordingStage : public TOutputBuffer {
 public:
  struct Call {
    char step;  // 'H', 'D' or 'T'
    // A copy, so a recorded call keeps its bytes when the stage later refills its buffer.
    std::string offered;
  };

  TRecordingStage(int32_t capacity, TStream& target, int32_t unit = 1)
      : TOutputBuffer(capacity, target), unit_(unit) {}
  // Finishing has to start in this destructor: once the base destructor runs, virtual calls no
  // longer reach the steps of this class, and nothing would be recorded.
  ~TRecordingStage() override { FinishOnDestroy(); }

  std::vector<Call> calls;
  std::string failInStep;  // a step letter that raises Exception("step failed")

  std::string Steps() const {
    std::string steps;
    for (const Call& call : calls) steps.push_back(call.step);
    return steps;
  }

 protected:
  // Returning 0 tells the stage that the header took none of the bytes, so the same bytes are
  // offered to the data step next.
  int32_t ProcessHeader(uint8_t* data, int32_t count) override {
    Record('H', data, count);
    return 0;
  }
  // Rounds down to whole units, and the count returned tells the stage what to keep. With a unit
  // of 3, an offer of 8 passes on 6 and leaves 2, while an offer of 2 passes on nothing.
  int32_t ProcessData(uint8_t* data, int32_t count) override {
    Record('D', data, count);
    return TOutputBuffer::ProcessData(data, count - count % unit_);
  }
  // Calls the base data step by its qualified name, so the leftover goes out without rounding and
  // without an extra 'D' in the record.
  int32_t ProcessTrailer(uint8_t* data, int32_t count) override {
    Record('T', data, count);
    return TOutputBuffer::ProcessData(data, count);
  }

 private:
  void Record(char step, const uint8_t* data, int32_t count) {
    calls.push_back(
        {step, std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(count))});
    // The call is recorded before it raises, so a failing step still shows in the list. An empty
    // failInStep contains no letter and therefore never raises.
    if (failInStep.find(step) != std::string::npos) throw Exception("step failed");
  }

  int32_t unit_;
};

TEST(TOutputBufferTest, WriteOfNothingTakesNothingAndCallsNoStep) {
  TMemoryStream target;
  TRecordingStage stage(8, target);
  // The count decides, not the pointer: with zero or a negative count even the header does not
  // run.
  EXPECT_EQ(stage.Write("abc", 0), 0);
  EXPECT_EQ(stage.Write("abc", -3), 0);
  EXPECT_EQ(stage.Count(), 0);
  EXPECT_TRUE(stage.calls.empty());
}

TEST(TOutputBufferTest, SmallWritesAccumulateUntilTheBufferIsFull) {
  TMemoryStream target;
  TRecordingStage stage(8, target);
  EXPECT_EQ(stage.Write("abcde", 5), 5);
  EXPECT_TRUE(stage.calls.empty());
  // Three of these five bytes fill the buffer of 8 and start the first pass, with the header just
  // ahead of the data step; "ij" stays behind, hence the count of 2.
  EXPECT_EQ(stage.Write("fghij", 5), 5);
  ASSERT_EQ(stage.Steps(), "HD");
  EXPECT_EQ(stage.calls[1].offered, "abcdefgh");
  EXPECT_EQ(stage.Count(), 2);
  EXPECT_EQ(ContentOf(target), "abcdefgh");
}

TEST(TOutputBufferTest, UnconsumedRemainderStaysInFrontOfLaterBytes) {
  TMemoryStream target;
  TRecordingStage stage(8, target, 3);
  stage.Write("abcdefgh", 8);  // a pass: 6 taken, "gh" left
  EXPECT_EQ(stage.Count(), 2);
  stage.Write("ijklmn", 6);  // "gh" + "ijklmn" fills the buffer again
  ASSERT_EQ(stage.Steps(), "HDD");
  EXPECT_EQ(stage.calls[2].offered, "ghijklmn");
  EXPECT_EQ(stage.Count(), 2);
  EXPECT_EQ(stage.Flush(true), 0);
  EXPECT_EQ(stage.Steps(), "HDDDT");
  EXPECT_EQ(stage.calls[3].offered, "mn");  // the data step takes no whole unit of 2 bytes
  EXPECT_EQ(stage.calls[4].offered, "mn");
  EXPECT_EQ(ContentOf(target), "abcdefghijklmn");
}

TEST(TOutputBufferTest, HeaderRunsOnceEvenWithoutDataAndTrailerOnlyOnce) {
  TMemoryStream target;
  TRecordingStage stage(8, target);
  // With an empty buffer the data step is skipped, but header and trailer still run. The second
  // call finds both done and repeats neither.
  EXPECT_EQ(stage.Flush(true), 0);
  EXPECT_EQ(stage.Flush(true), 0);
  EXPECT_EQ(stage.Steps(), "HT");
  EXPECT_TRUE(stage.HeaderDone());
  EXPECT_TRUE(stage.TrailerDone());
}

TEST(TOutputBufferTest, FinishedStageStillPassesDataButNoHeaderOrTrailer) {
  TMemoryStream target;
  TRecordingStage stage(4, target);
  stage.Flush(true);
  // Four bytes fill the buffer and go straight through the data step, while the single "q" waits
  // for the flush. Both arrive, although the trailer ran before them.
  stage.Write("wxyz", 4);
  stage.Write("q", 1);
  stage.Flush(true);
  EXPECT_EQ(stage.Steps(), "HTDD");
  EXPECT_EQ(ContentOf(target), "wxyzq");
}

TEST(TOutputBufferTest, DestructionFinishesAnUnfinishedStage) {
  TMemoryStream target;
  {
    TRecordingStage stage(8, target);
    stage.Write("abc", 3);
  }
  EXPECT_EQ(ContentOf(target), "abc");
}

TEST(TOutputBufferTest, DestructionSwallowsAFailingTrailer) {
  TMemoryStream target;
  auto stage = std::make_unique<TRecordingStage>(8, target);
  stage->failInStep = "T";
  // Destructors are noexcept by default, so an exception leaving one would end the program;
  // FinishOnDestroy has to absorb it. The unique_ptr makes the destruction happen inside the
  // assertion.
  EXPECT_NO_THROW(stage.reset());
}

TEST(TOutputBufferTest, FlushReportsBytesThatEvenTheTrailerLeft) {
  TRefusingStream target(5);
  TRecordingStage stage(8, target);
  stage.Write("abcdefg", 7);
  // The target takes 5 of the 7 bytes from the data step and refuses the other 2 from the trailer
  // step as well, so Flush returns 2.
  EXPECT_EQ(stage.Flush(true), 2);
  EXPECT_EQ(ContentOf(target), "abcde");
}

TEST(TOutputBufferTest, WriteStopsWhenAPassConsumesNothing) {
  TRefusingStream target(20);
  TRecordingStage stage(16, target);
  // The result counts the bytes taken from the caller, not those delivered: 20 reached the target
  // and 16 still fill the buffer, which makes 36 of 40.
  const std::string data = PatternBytes(40);
  // 16 pass on, then 4 of the next 16, then the full buffer of 12 + 4 is refused.
  EXPECT_EQ(stage.Write(data.data(), 40), 36);
  EXPECT_EQ(ContentOf(target), data.substr(0, 20));
}

TEST(TOutputBufferTest, CopyFromEmptySourceRunsHeaderAndTrailerOnly) {
  TMemoryStream source, target;
  TRecordingStage stage(8, target);
  EXPECT_EQ(stage.CopyFrom(source, -1), 0);
  EXPECT_EQ(stage.Steps(), "HT");
}

TEST(TOutputBufferTest, CopyFromZeroCountCopiesNothingButFinishes) {
  TMemoryStream source, target;
  Fill(source, "abcdef");
  TRecordingStage stage(8, target);
  // Zero is a real count here, unlike -1, which means up to the end of the source. The source
  // stays where it was, yet the stage is still finished.
  EXPECT_EQ(stage.CopyFrom(source, 0), 0);
  EXPECT_EQ(source.Position(), 0);
  EXPECT_EQ(stage.Steps(), "HT");
}

struct CopyCase {
  size_t sourceSize;
  int64_t count;
  // Serves three checks at once: the returned count, the source position afterwards and the length
  // of the target's content.
  size_t expected;
};

void PrintTo(const CopyCase& row, std::ostream* out) {
  *out << "count " << row.count << " of " << row.sourceSize << " bytes";
}

class CopyFromCountTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyFromCountTest, CopiesExactlyTheCountAndLeavesTheSourceAfterIt) {
  const CopyCase& c = GetParam();
  const std::string data = PatternBytes(c.sourceSize);
  TMemoryStream source, target;
  Fill(source, data);
  TRecordingStage stage(1000, target);
  EXPECT_EQ(stage.CopyFrom(source, c.count), static_cast<int64_t>(c.expected));
  // Reading beyond the requested count would show here, because the source must stand right after
  // the last byte copied.
  EXPECT_EQ(source.Position(), static_cast<int64_t>(c.expected));
  EXPECT_EQ(ContentOf(target), data.substr(0, c.expected));
  EXPECT_TRUE(stage.TrailerDone());
}

// The counts cover everything (-1), a part, one value on each side of 4096 and 4097, a single
// byte, and 500 asked of a source of 100, which copies 100.
INSTANTIATE_TEST_SUITE_P(Counts, CopyFromCountTest,
                         ::testing::Values(CopyCase{10000, -1, 10000}, CopyCase{10000, 5000, 5000},
                                           CopyCase{10000, 4096, 4096}, CopyCase{10000, 4097, 4097},
                                           CopyCase{100, 1, 1}, CopyCase{100, 500, 100}));

TEST(TOutputBufferTest, CopyFromPushesRefusedBytesBackIntoTheSource) {
  const std::string data = PatternBytes(100);
  TMemoryStream source;
  Fill(source, data);
  TRefusingStream target(20);
  TRecordingStage stage(16, target);
  stage.CopyFrom(source, -1);
  // Only what reached the target counts as read.
  EXPECT_EQ(source.Position(), 20);
  EXPECT_EQ(ContentOf(target), data.substr(0, 20));
  // The stage holds nothing afterwards, so the 80 refused bytes exist only in the source, from
  // position 20 on, and are not both kept and left to be read again.
  EXPECT_EQ(stage.Count(), 0);
}

struct FailureCase {
  const char* name;
  std::string failInStep;
  // How far the source can be read before it fails. 1 << 20 is more than the 10000 bytes it has,
  // so in those rows only the step fails.
  int64_t goodSourceBytes;
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class CopyFromFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CopyFromFailureTest, SurfacesAsEOutputBufferWithTheInnerMessage) {
  const FailureCase& c = GetParam();
  // An empty failInStep marks the row in which the source is the failing side.
  const bool sourceFails = c.failInStep.empty();
  TFailingSource source(PatternBytes(10000), c.goodSourceBytes,
                        sourceFails ? "read failed" : "unused");
  TMemoryStream target;
  TRecordingStage stage(1000, target);
  stage.failInStep = c.failInStep;
  EXPECT_EQ(MessageOf<EOutputBuffer>([&] { stage.CopyFrom(source, -1); }),
            std::string("In outputbuffer: ") + (sourceFails ? "read failed" : "step failed"));
}

INSTANTIATE_TEST_SUITE_P(Failures, CopyFromFailureTest,
                         ::testing::Values(FailureCase{"Header", "H", 1 << 20},
                                           FailureCase{"Data", "D", 1 << 20},
                                           FailureCase{"Trailer", "T", 1 << 20},
                                           FailureCase{"Source", "", 5000}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TPointerStreamTest, WritesAreClippedAtTheEndOfTheBlock) {
  char block[24] = {};
  TPointerStream stream(block, sizeof block);
  const std::string data = PatternBytes(30);
  // The block has room for 24 of the 30 bytes, so the write is shortened rather than refused. At
  // the end of the block a further write returns 0.
  EXPECT_EQ(stream.Write(data.data(), 30), 24);
  EXPECT_EQ(stream.Position(), 24);
  EXPECT_EQ(std::string(block, 24), data.substr(0, 24));
  EXPECT_EQ(stream.Write(data.data(), 1), 0);
  EXPECT_EQ(stream.Size(), 24);
}

TEST(TPointerStreamTest, NegativeCountWritesNothingAndReadsSeeTheBlock) {
  char block[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  TPointerStream stream(block, sizeof block);
  EXPECT_EQ(stream.Write("x", -1), 0);
  // From offset 2 the four bytes left in the block of 6 are "cdef", read without any write having
  // come first.
  stream.Seek(2, TSeekOrigin::soBeginning);
  char got[4] = {};
  EXPECT_EQ(stream.Read(got, 4), 4);
  EXPECT_EQ(std::string(got, 4), "cdef");
}

TEST(TNullOutputStreamTest, AcceptsEverythingAndStaysAtZero) {
  TNullOutputStream sink;
  const std::string data = PatternBytes(5000);
  // The full count is reported as written although nothing is kept, so position, size and reads
  // all stay at zero.
  EXPECT_EQ(sink.Write(data.data(), 5000), 5000);
  EXPECT_EQ(sink.Position(), 0);
  EXPECT_EQ(sink.Size(), 0);
  char got[4];
  EXPECT_EQ(sink.Read(got, 4), 0);
}

}  // namespace
}  // namespace sekuvo
