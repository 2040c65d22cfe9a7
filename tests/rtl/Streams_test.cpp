/*
 * Checks the stream classes on memory, on files and on open file handles. The tests write text,
 * move the position or the size, and compare both the bytes and the position that result, since
 * later reads and writes depend on it. Read and Write return how much they managed, while
 * ReadBuffer and WriteBuffer raise an error if that is less than asked. The file tests work in a
 * scratch folder and also fix which exception and which system error a failed open gives.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/Errors.h"
#include "os/Files.h"
#include "rtl/Classes.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo {
namespace {

// Moves the position to the start and leaves it at the end, so a test that checks the position has
// to do so before this call.
std::string ReadAll(TStream& stream) {
  std::string bytes(static_cast<size_t>(stream.Size()), '\0');
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

void WriteText(TStream& stream, const std::string& text) {
  stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

// Looks straight at the memory block and leaves the position alone. The size is not checked here,
// so it must not exceed the block.
std::string MemoryOf(const TCustomMemoryStream& stream, int64_t size) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(size));
}

// ---- Memory streams ---------------------------------------------------------------------

TEST(TMemoryStreamTest, GrowsAcrossManyWritesAndKeepsEveryByte) {
  TMemoryStream stream;
  std::string expected;
  // The pieces come to 10 * 2 + 90 * 3 + 900 * 4 + 2000 * 5 = 13890 bytes, written a few at a
  // time, so the block has to grow while it already holds data.
  for (int i = 0; i < 3000; ++i) {
    const std::string piece = std::to_string(i) + ";";
    WriteText(stream, piece);
    expected += piece;
  }
  EXPECT_EQ(stream.Size(), static_cast<int64_t>(expected.size()));
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(MemoryOf(stream, stream.Size()), expected);
}

TEST(TMemoryStreamTest, SeekFromEachOrigin) {
  TMemoryStream stream;
  WriteText(stream, "0123456789");
  struct Case {
    int64_t offset;
    TSeekOrigin origin;
    int64_t position;
  };
  // The rows build on each other, so their order matters. From 2, +3 gives 5 and -1 gives 4; from
  // the end of the 10 bytes, -3 gives 7 and +5 gives 15. A position beyond the end is allowed and
  // does not change the size.
  const Case cases[] = {{2, TSeekOrigin::soBeginning, 2},
                        {3, TSeekOrigin::soCurrent, 5},
                        {-1, TSeekOrigin::soCurrent, 4},
                        {-3, TSeekOrigin::soEnd, 7},
                        {5, TSeekOrigin::soEnd, 15}};
  stream.SetPosition(0);
  for (const Case& c : cases) EXPECT_EQ(stream.Seek(c.offset, c.origin), c.position);
}

// Read gives what is left, here 2 of the 8 bytes asked for, and then 0 at or beyond the end.
// ReadBuffer raises instead, since its caller counts on getting every byte.
TEST(TMemoryStreamTest, ReadStopsAtTheEnd) {
  TMemoryStream stream;
  WriteText(stream, "abcdef");
  stream.SetPosition(4);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 8), 2);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  EXPECT_EQ(stream.Read(buffer, 8), 0);
  stream.SetPosition(20);
  EXPECT_EQ(stream.Read(buffer, 8), 0);
  EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);
}

// The write at position 5 makes the size 6 and takes in bytes 1 to 4, which nobody wrote. They
// must be zeroed at that point, or the old "bc" would come back as content.
TEST(TMemoryStreamTest, WriteBehindTheEndFillsTheGapWithZeros) {
  TMemoryStream stream;
  WriteText(stream, "abc");
  stream.SetSize(1);  // "bc" stay in the block beyond the end
  stream.SetPosition(5);
  WriteText(stream, "Z");
  EXPECT_EQ(stream.Size(), 6);
  EXPECT_EQ(MemoryOf(stream, 6), std::string("a\0\0\0\0Z", 6));
}

// Shrinking to 3 pulls the position back from 6 to the new end. Growing to 5 leaves it at 1 and
// adds zeros, not the old "de".
TEST(TMemoryStreamTest, SetSizeShrinksWithThePositionAndGrowsWithZeros) {
  TMemoryStream stream;
  WriteText(stream, "abcdef");
  stream.SetSize(3);
  EXPECT_EQ(stream.Size(), 3);
  EXPECT_EQ(stream.Position(), 3);
  stream.SetPosition(1);
  stream.SetSize(5);
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_EQ(MemoryOf(stream, 5), std::string("abc\0\0", 5));
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
}

// Only the content is overwritten; the ten bytes still count, so a caller who wants an empty
// stream also has to call Clear.
TEST(TMemoryStreamTest, WipeZerosTheBlockButKeepsSizeAndPosition) {
  TMemoryStream stream;
  WriteText(stream, "secret key");
  stream.Wipe();
  EXPECT_EQ(stream.Size(), 10);
  EXPECT_EQ(stream.Position(), 10);
  EXPECT_EQ(MemoryOf(stream, 10), std::string(10, '\0'));
}

// A count of zero means everything, not nothing, and the source is first moved back to its start.
// The target goes on from its own position, so ">" stays in front.
TEST(TStreamTest, CopyFromWithCountZeroCopiesTheWholeSourceFromItsStart) {
  TMemoryStream source;
  WriteText(source, "whole source");  // position is at the end now
  TMemoryStream target;
  WriteText(target, ">");
  EXPECT_EQ(target.CopyFrom(source, 0), 12);
  EXPECT_EQ(ReadAll(target), ">whole source");
}

// Bytes 3 to 6 are copied and the source ends up at 7. Only 3 bytes are left then, so asking for 4
// more raises an error and does not copy less in silence.
TEST(TStreamTest, CopyFromWithACountCopiesFromTheCurrentPosition) {
  TMemoryStream source;
  WriteText(source, "0123456789");
  source.SetPosition(3);
  TMemoryStream target;
  EXPECT_EQ(target.CopyFrom(source, 4), 4);
  EXPECT_EQ(ReadAll(target), "3456");
  EXPECT_EQ(source.Position(), 7);
  EXPECT_THROW(target.CopyFrom(source, 4), EReadError);
}

TEST(TStreamTest, CopyFromMovesMoreThanOneBuffer) {
  TMemoryStream source;
  std::string bytes;
  // The alphabet repeats over 200000 bytes, so a piece lost or repeated between two buffers
  // changes the length or the pattern.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>('a' + i % 26);
  WriteText(source, bytes);
  TMemoryStream target;
  EXPECT_EQ(target.CopyFrom(source, 0), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(ReadAll(target), bytes);
}

// ---- File and handle streams -------------------------------------------------------------

class FileStreamTest : public ::testing::Test {
 protected:
  test::ScratchDir dir_;
};

TEST_F(FileStreamTest, CreateWriteAndReopen) {
  const std::string path = dir_.At("data.bin");
  {
    // The block ends the life of the stream, so the file is closed before it is opened again.
    TFileStream file(path, fmCreate);
    EXPECT_EQ(file.FileName(), path);
    WriteText(file, "file content");
  }
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(file.Size(), 12);
  EXPECT_EQ(ReadAll(file), "file content");
}

TEST_F(FileStreamTest, MemoryStreamSavesAndLoadsFiles) {
  const std::string path = dir_.At("memory.bin");
  TMemoryStream saved;
  // The length of 9 is given because the text holds a zero byte, at which a plain C string would
  // end.
  WriteText(saved, std::string("with\0zero", 9));
  saved.SaveToFile(path);
  TMemoryStream loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(MemoryOf(loaded, loaded.Size()), std::string("with\0zero", 9));
}

// One way for opening to fail: `create` tells which exception class and message to expect, and
// `lastError` the system error behind it.
struct OpenErrorCase {
  const char* name;
  const char* file;  // inside the scratch folder
  uint16_t mode;
  bool create;
  uint32_t lastError;
};

// Google Test prints a parameter through this function; without it, it would show the raw bytes of
// the struct.
void PrintTo(const OpenErrorCase& c, std::ostream* out) { *out << c.name; }

class FileStreamErrorTest : public FileStreamTest,
                            public ::testing::WithParamInterface<OpenErrorCase> {};

TEST_P(FileStreamErrorTest, FailsWithTheFileNameAndTheSystemText) {
  const OpenErrorCase& c = GetParam();
  dir_.WriteFile("busy.txt", "x");
  // Holds the file exclusively during the test, which is what makes the sharing row fail.
  TFileStream holder(dir_.At("busy.txt"), fmOpenRead | fmShareExclusive);
  const std::string path = dir_.At(c.file);
  try {
    TFileStream file(path, c.mode);
    FAIL() << "no exception";
  } catch (const EFileStreamError& e) {
    // The last error is checked first, before another system call can replace it.
    EXPECT_EQ(os::GetLastError(), c.lastError);
    EXPECT_EQ(dynamic_cast<const EFCreateError*>(&e) != nullptr, c.create);
    EXPECT_EQ(dynamic_cast<const EFOpenError*>(&e) != nullptr, !c.create);
    const std::string expected =
        std::string(c.create ? "Cannot create file " : "Cannot open file ") + path + ". " +
        os::SystemErrorText(c.lastError);
    EXPECT_EQ(e.Message(), expected);
  }
}

// UnknownShareMode also names the file that is held, yet it expects the invalid parameter error
// and not the sharing one: the mode is judged before the file is tried.
INSTANTIATE_TEST_SUITE_P(
    Modes, FileStreamErrorTest,
    ::testing::Values(
        OpenErrorCase{"MissingFile", "missing.txt", fmOpenRead, false, os::kErrorFileNotFound},
        OpenErrorCase{"CreateInMissingFolder", "no/such/file.txt", fmCreate, true,
                      os::kErrorPathNotFound},
        OpenErrorCase{"SharedExclusively", "busy.txt", fmOpenReadWrite | fmShareExclusive, false,
                      os::kErrorSharingViolation},
        OpenErrorCase{"UnknownShareMode", "busy.txt", fmOpenRead | 0x0050, false,
                      os::kErrorInvalidParameter}),
    [](const ::testing::TestParamInfo<OpenErrorCase>& row) { return row.param.name; });

// The position follows the new end both ways, from 10 to 4 and then to 6. That differs from a
// memory stream, whose position stays put when it grows.
TEST_F(FileStreamTest, HandleStreamSetSizeMovesTheEndAndThePosition) {
  const os::FileHandle handle = os::FileCreate(dir_.At("sized.bin"));
  ASSERT_NE(handle, os::kInvalidFileHandle);
  {
    THandleStream stream(handle);
    WriteText(stream, "0123456789");
    stream.SetSize(4);
    EXPECT_EQ(stream.Size(), 4);
    EXPECT_EQ(stream.Position(), 4);
    stream.SetSize(6);
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_EQ(ReadAll(stream), std::string("0123\0\0", 6));
  }
  // The handle was opened by the test and not by the stream, so the test closes it, once the
  // stream is gone.
  os::FileClose(handle);
}

// The handle allows reading only. SetSize has no result to report that with, so it raises the
// system error; Write returns 0, which WriteBuffer turns into an exception.
TEST_F(FileStreamTest, HandleStreamSetSizeRefusedRaisesTheSystemError) {
  dir_.WriteFile("readonly.bin", "content");
  const os::FileHandle handle =
      os::FileOpen(dir_.At("readonly.bin"), os::FileAccess::kRead, os::FileShare::kDenyNone);
  ASSERT_NE(handle, os::kInvalidFileHandle);
  {
    THandleStream stream(handle);
    EXPECT_THROW(stream.SetSize(2), EOSError);
    // A file open for reading takes no bytes either.
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_THROW(stream.WriteBuffer("x", 1), EWriteError);
  }
  os::FileClose(handle);
  EXPECT_EQ(dir_.ReadFile("readonly.bin"), "content");
}

}  // namespace
}  // namespace sekuvo
