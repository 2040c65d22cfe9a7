/*
 * Checks the temporary holder a secured message is written into: the explanation it starts with,
 * the bytes that follow it, and how its file gains and loses a name. The tests build a TCryptData
 * from the fixture's parameters, and those that add text write through Stream(), call
 * FlushStream() and read the file back by name. Asking for the name can itself change the
 * directory, so the order of calls matters wherever entries are compared.
 */
#include "task/SKVData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os/Files.h"
#include "task/SKVParms.h"
#include "tests/task/support/TaskTestHome.h"

namespace sekuvo {
namespace {

using test::TaskTestHome;

// Spelled out here rather than taken from MailIntroText(), so that a changed word, a lost space
// before a line end or a missing blank line at the end fails a test.
const std::string kExplanation =
    "De ingevulde vragenlijst is versleuteld opgenomen in \r\n"
    "dit bericht. Daarbij is sterke encryptie gebruikt: \r\n"
    "168-bits 3DES met 2048-bits RSA. \r\n"
    "Dit bericht is alleen te lezen door een beveiligd \r\n"
    "ontvangstproces binnen het Zebdal. \r\n\r\n";

class Holder : public ::testing::Test {
 protected:
  Holder() : parameters_(home_.CommandLine(""), home_.ProgramFile()) {
    parameters_.FileToSecure = home_.WriteFile("data/opgave.xml", "<opgave/>");
    parameters_.AddressRecipient = "ontvangst@zebdal.example";
  }

  // Calls TempFileName(), which gives an unnamed file its name. A test that wants to see the
  // directory unchanged has to look before it calls this.
  std::string Contents(const TCryptData& holder) {
    std::string contents;
    EXPECT_TRUE(os::ReadWholeFile(holder.TempFileName(), contents));
    return contents;
  }

  // Must stay above parameters_: members are built in order of declaration, and the initializer of
  // parameters_ already calls home_.
  TaskTestHome home_;
  TTaskParameters parameters_;
};

TEST_F(Holder, StartsWithTheExplanationInAPrivateTemporaryFile) {
  TCryptData holder(parameters_);
  EXPECT_EQ(holder.SourceFileName(), parameters_.FileToSecure);
  EXPECT_EQ(os::ExtractFileName(holder.TempFileName()).substr(0, 3), "SKV");
  std::string tempDir;
  ASSERT_TRUE(os::GetTempPath(tempDir));
  EXPECT_EQ(os::ExtractFilePath(holder.TempFileName()), tempDir);
  EXPECT_EQ(Contents(holder), kExplanation);
  EXPECT_EQ(TCryptData::MailIntroText(), kExplanation);
}

// A run killed while it builds its message leaves nothing in the temporary directory: the file
// gets a name only when the hand-over asks for one, and loses it with the holder.
TEST_F(Holder, HasNoNameUntilOneIsAskedFor) {
  std::string tempDir;
  ASSERT_TRUE(os::GetTempPath(tempDir));
  const auto entries = [&tempDir] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tempDir)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  };
  const std::vector<std::string> before = entries();
  {
    TCryptData holder(parameters_);
    // Where files without a name are not possible, the holder's file shows up in the directory at
    // once and the comparison below cannot hold, so the test is skipped instead of failed.
    if (!holder.Stream()->Unnamed()) GTEST_SKIP() << "no files without a name in " << tempDir;
    holder.Stream()->WriteBuffer("abc", 3);
    holder.FlushStream();
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(Contents(holder), kExplanation + "abc");
    EXPECT_EQ(entries().size(), before.size() + 1);
  }
  EXPECT_EQ(entries(), before);
}

TEST_F(Holder, WhatIsWrittenFollowsTheExplanation) {
  TCryptData holder(parameters_);
  holder.Stream()->WriteBuffer("abc", 3);
  holder.FlushStream();
  EXPECT_EQ(Contents(holder), kExplanation + "abc");
}

TEST_F(Holder, ReleasingDeletesTheFileAndANewHolderGetsANewName) {
  auto first = std::make_unique<TCryptData>(parameters_);
  // Copied before the release, because TempFileName() returns an empty string afterwards and the
  // deleted file could no longer be looked up.
  const std::string firstName = first->TempFileName();
  first->ReleaseStream();
  EXPECT_EQ(first->Stream(), nullptr);
  EXPECT_EQ(first->TempFileName(), "");
  EXPECT_FALSE(os::FileExists(firstName));

  TCryptData second(parameters_);
  const std::string secondName = second.TempFileName();
  EXPECT_NE(secondName, firstName);
  {
    // Lives beside `second`, so both names are in use at once. Its end must take away its own file
    // only, which the check after the block confirms.
    TCryptData third(parameters_);
    EXPECT_NE(third.TempFileName(), secondName);
    EXPECT_TRUE(os::FileExists(third.TempFileName()));
  }
  EXPECT_TRUE(os::FileExists(secondName));
}

}  // namespace
}  // namespace sekuvo
