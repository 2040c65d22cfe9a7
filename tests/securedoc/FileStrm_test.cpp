#include "securedoc/FileStrm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/Files.h"
#include "tests/securedoc/support/TestStreams.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TestHome.h"

namespace sekuvo {
namespace {

using test::MessageOf;
using test::PatternBytes;
using test::TemporaryFiles;
using test::TestHome;

// A file that cannot be opened also reads as an empty string, so an empty result says that no
// bytes are visible, not that the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& content) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes it, so
  // the content can be read as soon as this returns. Existing content is replaced.
  std::ofstream(path, std::ios::binary) << content;
}

// Counts the writes that reach the file and can make them fall short.
template <typename Base>
class TCountingStream : public Base {
 public:
  using Base::Base;
  std::vector<int32_t> fileWrites;
  int32_t acceptAtMost = -1;  // -1: no limit

 protected:
  // Works as a filter over the real write: the size asked for is recorded before clipping, and the
  // base then writes only the first n bytes and reports that number. With acceptAtMost 6, a
  // request for 10 is recorded as 10 and puts 6 bytes in the file. While a base destructor runs,
  // virtual calls no longer reach this override, so writes made there are neither counted nor
  // limited.
  int32_t WriteToFile(const void* buffer, int32_t count) override {
    fileWrites.push_back(count);
    const int32_t n = acceptAtMost < 0 ? count : std::min(count, acceptAtMost);
    return Base::WriteToFile(buffer, n);
  }
};

class FileStreamTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return home_.Dir().At(name); }
  // As a fixture member the home outlives the streams declared in a test body, so their
  // destructors still find the directory.
  TestHome home_;
};

TEST(FileModeTest, AccessAndShareMapToTheClassLibraryModes) {
  EXPECT_EQ(FileModeOf(famCreate, fsmExclusive), fmCreate);
  EXPECT_EQ(FileModeOf(famRead, fsmExclusive), fmOpenRead | fmShareExclusive);
  EXPECT_EQ(FileModeOf(famReadWrite, fsmDenyWrite), fmOpenReadWrite | fmShareDenyWrite);
  EXPECT_EQ(FileModeOf(famWrite, fsmDenyRead), fmOpenWrite | fmShareDenyRead);
  EXPECT_EQ(FileModeOf(famRead, fsmDenyNone), fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(FileModeOf(famRead, fsmCompat), fmOpenRead | fmShareCompat);
}

TEST_F(FileStreamTest, TemporaryStreamWritesWholeMebibytesAndReadsBack) {
  const std::string data = PatternBytes(3 * 1048576);
  TCountingStream<TTemporaryFileStream> stream("SKX");
  EXPECT_EQ(stream.Write(data.data(), static_cast<int32_t>(data.size())),
            static_cast<int32_t>(data.size()));
  // One Write call of 3 MiB has to arrive as three writes of exactly 1 MiB, without a shorter or
  // empty one at the end.
  EXPECT_EQ(stream.fileWrites, (std::vector<int32_t>{1048576, 1048576, 1048576}));

  // After writing, the position is at the end, so reading without this step would deliver nothing.
  stream.SetPosition(0);
  std::string back(data.size(), '\0');
  EXPECT_EQ(stream.Read(back.data(), static_cast<int32_t>(back.size())),
            static_cast<int32_t>(back.size()));
  EXPECT_EQ(back, data);
}

TEST_F(FileStreamTest, TemporaryFileIsNamedByPrefixAndRemovedWithTheStream) {
  std::string name;
  {
    TTemporaryFileStream stream("SKXtra");
    // A file made without a name is named when another opener asks for one.
    name = stream.ReadablePath();
    stream.Write("abc", 3);
    EXPECT_TRUE(os::FileExists(name));
    const std::string base = std::filesystem::path(name).filename().string();
    EXPECT_EQ(base.substr(0, 3), "SKX");
    EXPECT_EQ(std::filesystem::path(name).extension(), ".tmp");
  }
  EXPECT_FALSE(os::FileExists(name));
  EXPECT_TRUE(TemporaryFiles().empty());
}

// A stream beside its target replaces it only when put in place, with every byte (past the
// size at which it is synced along the way too), and leaves nothing beside it; one that goes
// without being put in place leaves the old target as it was.
TEST_F(FileStreamTest, ReplacementStreamBecomesItsTargetOnlyWhenPutInPlace) {
  // The large size is 41,943,040 bytes, which still fits the int32_t count that WriteBuffer takes.
  for (const size_t size : {size_t{5}, size_t{40} << 20}) {
    SCOPED_TRACE(size);
    const std::string target = PathOf("data/secured.txt");
    std::filesystem::create_directories(PathOf("data"));
    WriteFile(target, "older");
    const std::string data = PatternBytes(size);
    {
      TReplacementFileStream discarded(target);
      discarded.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    }
    EXPECT_EQ(ReadFile(target), "older");
    {
      TReplacementFileStream stream(target);
      // The stream's own file sits in the target's directory, so the listing at the end of the
      // loop would show it if it were left behind.
      EXPECT_EQ(std::filesystem::path(stream.FileName()).parent_path(), PathOf("data"));
      stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
      EXPECT_EQ(ReadFile(target), "older") << "not before it is put in place";
      ASSERT_TRUE(stream.PutInPlace());
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 40 MiB.
    EXPECT_TRUE(ReadFile(target) == data);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("data"))) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"secured.txt"});
  }
}

TEST_F(FileStreamTest, BufferedBytesAreWrittenOnDestruction) {
  const std::string path = PathOf("out.bin");
  {
    TBufferedFileStream stream(path, famCreate, fsmExclusive, 4096);
    stream.Write("hello", 5);
    // Five bytes do not fill the buffer of 4096, so they are still in memory here and only the
    // destructor brings them to the file.
    EXPECT_EQ(ReadFile(path), "");
  }
  EXPECT_EQ(ReadFile(path), "hello");
}

TEST_F(FileStreamTest, PositionAndSizeSeeEveryByteWritten) {
  TBufferedFileStream stream(PathOf("out.bin"), famCreate, fsmExclusive, 4096);
  stream.Write("0123456789", 10);
  EXPECT_EQ(stream.Position(), 10);
  EXPECT_EQ(stream.Size(), 10);
  // The ten bytes are still fewer than the buffer holds, and the test never flushes. Seeking back
  // 4 from position 10 gives 6, so the read must return "6789" from bytes that were only just
  // written.
  stream.Seek(-4, TSeekOrigin::soCurrent);
  char got[4] = {};
  EXPECT_EQ(stream.Read(got, 4), 4);
  EXPECT_EQ(std::string(got, 4), "6789");
}

TEST_F(FileStreamTest, FailingFlushKeepsTheBytesThatWereNotWritten) {
  const std::string path = PathOf("out.bin");
  TCountingStream<TBufferedFileStream> stream(path, famCreate, fsmExclusive, 16);
  stream.acceptAtMost = 6;
  stream.Write("abcdefghij", 10);
  // The stream's own text is for the log; the user reads the file and the reason in words.
  try {
    stream.Flush();
    ADD_FAILURE() << "the flush did not fail";
  } catch (const EInOutError& error) {
    EXPECT_THAT(error.Message(),
                ::testing::StartsWith("TBufferedFileStream: Flush failed: " + path));
    EXPECT_THAT(error.UserText(),
                ::testing::StartsWith("Het bestand \"" + path + "\" kan niet worden geschreven: "));
  }
  EXPECT_EQ(stream.Waiting(), 4);
  stream.acceptAtMost = -1;
  EXPECT_EQ(stream.Flush(), 4);
  EXPECT_EQ(ReadFile(path), "abcdefghij");
}

TEST_F(FileStreamTest, FullBufferThatCannotBeWrittenFailsTheWrite) {
  TCountingStream<TBufferedFileStream> stream(PathOf("out.bin"), famCreate, fsmExclusive, 8);
  stream.acceptAtMost = 0;
  const std::string data = PatternBytes(20);
  // The buffer of 8 fills before all 20 bytes are taken, and the file accepts none. Write must
  // then raise rather than return a short count, with the 8 buffered bytes kept.
  EXPECT_THROW(stream.Write(data.data(), 20), EInOutError);
  EXPECT_EQ(stream.Waiting(), 8);
}

TEST_F(FileStreamTest, OpeningAMissingFileRaisesTheFileStreamError) {
  EXPECT_THROW(TBufferedFileStream(PathOf("missing"), famRead, fsmDenyWrite, 16), EFOpenError);
  EXPECT_THROW(TInputBufferedFileStream(PathOf("missing"), famRead, fsmExclusive, 16), EFOpenError);
  // Creating fails here because the parent directory does not exist, and that raises a different
  // exception from opening a missing file.
  EXPECT_THROW(TInputBufferedFileStream(PathOf("no/such/dir"), famCreate, fsmExclusive, 16),
               EFCreateError);
}

class InputStreamTest : public FileStreamTest {
 protected:
  // Runs before each test, so a test that changes in.bin does not affect the others.
  void SetUp() override {
    data_ = PatternBytes(100);
    WriteFile(PathOf("in.bin"), data_);
  }
  std::string data_;
};

TEST_F(InputStreamTest, SmallPiecesDeliverTheFileInOrderThenNothing) {
  TInputBufferedFileStream stream(PathOf("in.bin"), famRead, fsmExclusive, 65536);
  std::string back;
  char piece[7];
  // 100 bytes in pieces of 7 make 14 full reads and one of 2; the next read returns 0 and ends the
  // loop.
  for (int32_t n; (n = stream.Read(piece, 7)) > 0;) back.append(piece, static_cast<size_t>(n));
  EXPECT_EQ(back, data_);
  EXPECT_EQ(stream.Read(piece, 7), 0);
  EXPECT_EQ(stream.Position(), 100);
}

TEST_F(InputStreamTest, SeekBackFromTheLogicalPosition) {
  TInputBufferedFileStream stream(PathOf("in.bin"), famRead, fsmExclusive, 65536);
  char got[10];
  ASSERT_EQ(stream.Read(got, 10), 10);
  // The read-ahead buffer is larger than the file, so the stream may have fetched more than the
  // caller has seen; positions must follow the caller. From 10, going back 5 gives 5, and from the
  // end, going back 3 gives 97, where a request for 10 yields the last 3 bytes.
  EXPECT_EQ(stream.Position(), 10);
  EXPECT_EQ(stream.Seek(-5, TSeekOrigin::soCurrent), 5);
  ASSERT_EQ(stream.Read(got, 1), 1);
  EXPECT_EQ(got[0], data_[5]);
  EXPECT_EQ(stream.Seek(-3, TSeekOrigin::soEnd), 97);
  ASSERT_EQ(stream.Read(got, 10), 3);
  EXPECT_EQ(std::string(got, 3), data_.substr(97));
  EXPECT_EQ(stream.Size(), 100);
}

TEST_F(InputStreamTest, ReadAheadSmallerThanTheFileRefills) {
  TInputBufferedFileStream stream(PathOf("in.bin"), famRead, fsmExclusive, 16);
  std::string back(100, '\0');
  // A single Read must keep refilling the 16-byte buffer until all 100 bytes are delivered,
  // instead of returning after the first filling.
  EXPECT_EQ(stream.Read(back.data(), 100), 100);
  EXPECT_EQ(back, data_);
}

TEST_F(InputStreamTest, WriteAndSetSizeActAtTheLogicalPosition) {
  {
    TInputBufferedFileStream stream(PathOf("in.bin"), famReadWrite, fsmExclusive, 65536);
    char got[10];
    stream.Read(got, 10);
    // The bytes must land at offset 10, where the caller stopped reading, and not where the
    // read-ahead stopped. Offsets 10 and 11 become "XY", the position moves to 12, and SetSize
    // then cuts the file at 50.
    EXPECT_EQ(stream.Write("XY", 2), 2);
    EXPECT_EQ(stream.Position(), 12);
    stream.SetSize(50);
    EXPECT_EQ(stream.Size(), 50);
  }
  std::string expected = data_.substr(0, 50);
  expected.replace(10, 2, "XY");
  EXPECT_EQ(ReadFile(PathOf("in.bin")), expected);
}

}  // namespace
}  // namespace sekuvo
