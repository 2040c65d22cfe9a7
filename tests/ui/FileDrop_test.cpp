// What a drop may be, headless: the file search's answer for a path, the filters, and the two
// steps from the file manager's drop to the owner.
#include "ui/FileDrop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rtl/Application.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::test {
namespace {

// An owner that writes down what reaches it and whether its window takes drops.
class Owner final : public TDropTargetControl {
 public:
  void DragDrop(const TFileDropSource& source, int32_t, int32_t) override {
    // Keeps the bare file name, so the expected lists do not depend on where the scratch directory
    // lies.
    dropped.push_back(std::filesystem::path(source.FileName).filename().string());
  }
  void AcceptDrops(bool accept) override { accepts = accept; }

  std::vector<std::string> dropped;
  bool accepts = false;
};

class FileDropRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"een.xml", "twee.xml", "drie.xml"}) {
      // The file's content is its own name, which gives it a known size.
      paths_.push_back(dir_.PlaceFile(std::string("data/") + name, name));
    }
    dir_.MakeDirs("data/map");
    folder_ = dir_.At("data/map");
  }

  ScratchDir dir_;
  std::vector<std::string> paths_;
  std::string folder_;
};

TEST_F(FileDropRulesTest, TheSearchTellsAFileFromAFolder) {
  TFileDropSource found;
  ASSERT_TRUE(FindDroppedPath(paths_[0], found));
  EXPECT_EQ(found.Attr & faDirectory, 0);
  // "een.xml" is seven characters long, so the file is seven bytes.
  EXPECT_EQ(found.Size, uint32_t{7});
  EXPECT_NE(found.Time, uint32_t{0});
  EXPECT_EQ(found.FileName, paths_[0]);
  // The same record is used again, so this also shows that the folder's attribute replaces that of
  // the file found before.
  ASSERT_TRUE(FindDroppedPath(folder_, found));
  EXPECT_EQ(found.Attr & faDirectory, faDirectory);
  EXPECT_FALSE(FindDroppedPath(dir_.At("data/weg.xml"), found));
}

TEST_F(FileDropRulesTest, TheTypesLetThroughWhatTheySay) {
  struct Case {
    TFileDropTypes types;
    bool file;
    bool folder;
  };
  for (const Case& c : std::vector<Case>{
           {fdtFiles, true, false}, {fdtDirectories, false, true}, {fdtBoth, true, true}}) {
    SCOPED_TRACE(int(c.types));
    // Attribute 0 stands for a plain file here; what counts is whether faDirectory is set.
    EXPECT_EQ(PassesDropTypes(c.types, 0), c.file);
    EXPECT_EQ(PassesDropTypes(c.types, faDirectory), c.folder);
  }
}

TEST_F(FileDropRulesTest, PathsReachTheOwnerInTheSecondStepAsTheSettingsSay) {
  struct Case {
    const char* what;
    TFileDropTypes types;
    int32_t maxFiles;
    bool withFolder;
    std::vector<std::string> handedOn;
  };
  for (const Case& c : std::vector<Case>{
           {"at most one: the first", fdtBoth, 1, false, {"een.xml"}},
           {"no limit: all, in order",
            fdtFiles,
            INT32_MAX,
            false,
            {"een.xml", "twee.xml", "drie.xml"}},
           {"a negative limit takes none", fdtFiles, -1, false, {}},
           {"files only: the folder is left out",
            fdtFiles,
            INT32_MAX,
            true,
            {"een.xml", "twee.xml", "drie.xml"}},
           {"folders only", fdtDirectories, INT32_MAX, true, {"map"}},
       }) {
    SCOPED_TRACE(c.what);
    Owner owner;
    TFileDrop drop(&owner);
    drop.DropTypes = c.types;
    drop.MaxFiles = c.maxFiles;
    std::vector<std::string> paths = paths_;
    // The folder is put in front, where it would be handed on first. "Files only" therefore has to
    // skip it and still go on to the three files behind it.
    if (c.withFolder) paths.insert(paths.begin(), folder_);
    // The first step takes the drop and returns true whatever the settings let through later, even
    // with a limit of -1.
    ASSERT_TRUE(drop.WMDropFiles(paths, 10, 20));
    EXPECT_TRUE(owner.dropped.empty()) << "paths reach the owner only from the posted message";
    // From the drop until the posted message is handled, the owner's window takes no new drops;
    // handling the message switches them on again, also when no path was handed on.
    EXPECT_FALSE(owner.accepts);
    // Runs the posted message. This is the second step, in which the paths are filtered and reach
    // the owner.
    Application().ProcessMessages();
    EXPECT_EQ(owner.dropped, c.handedOn);
    EXPECT_TRUE(owner.accepts);
  }
}

TEST_F(FileDropRulesTest, WhatIsGoneTooLongOrRefusedIsSkipped) {
  Owner owner;
  TFileDrop drop(&owner);
  // The query can refuse a path by clearing accept; here it does so for drie.xml.
  drop.OnDropQuery = [](TFileDrop&, const TFileDropSource& source, int32_t, int32_t, TDragState,
                        bool& accept) { accept = !source.FileName.ends_with("drie.xml"); };
  std::vector<std::string> paths = paths_;
  // Four paths go in and one comes out: een.xml passes, twee.xml is removed below, drie.xml is
  // refused by the query, and this last one is as long as the limit constant and names no existing
  // file.
  paths.push_back(std::string(kMaxDropPathLength, 'x'));
  ASSERT_TRUE(drop.WMDropFiles(paths, 0, 0));
  // Removed between the two steps: the file still existed when it was dropped, so leaving it out
  // shows that the disk is looked at in the second step.
  std::filesystem::remove(paths_[1]);
  Application().ProcessMessages();
  EXPECT_EQ(owner.dropped, std::vector<std::string>{"een.xml"});
}

TEST_F(FileDropRulesTest, WithoutAcceptNothingIsTakenAndTheTargetStaysAsItWas) {
  Owner owner;
  TFileDrop drop(&owner);
  drop.Accept = false;
  EXPECT_FALSE(drop.WMDropFiles(paths_, 0, 0));
  Application().ProcessMessages();
  EXPECT_TRUE(owner.dropped.empty());
  // A refused drop leaves nothing waiting, so no later message can deliver it, and the target
  // itself stays enabled.
  EXPECT_TRUE(drop.Pending().empty());
  EXPECT_TRUE(drop.Enabled());
}

TEST_F(FileDropRulesTest, AnOwnerIsNeededAndTakesOneTarget) {
  EXPECT_EQ(MessageOf<EFileDrop>([] { TFileDrop drop(nullptr); }),
            std::optional<std::string>("Owner isn't created TWinControl"));
  Owner owner;
  {
    // The inner block ends the life of this target, which frees the owner for another one further
    // on.
    TFileDrop first(&owner);
    EXPECT_EQ(MessageOf<EFileDrop>([&owner] { TFileDrop second(&owner); }),
              std::optional<std::string>("Owner already contains TFileDrop"));
  }
  EXPECT_FALSE(owner.accepts) << "a target that goes takes the drops with it";
  // Attaching succeeds because the first target let go of the owner when it was destroyed;
  // creating a target also turns the drops on.
  const TFileDrop again(&owner);
  EXPECT_TRUE(owner.accepts);
}

}  // namespace
}  // namespace sekuvo::test
