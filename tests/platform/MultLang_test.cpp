/*
 * Checks how texts from a language module take the place of the program's own. A load looks for a
 * file named after the program with the language code as its extension; after that LoadResString
 * asks the module first, then the program's table, and gives an empty text when neither has the
 * number. Window texts come from the module alone. The loaded module is shared by the whole
 * process, so the fixture unloads it around each test.
 */
#include "platform/MultLang.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "os/Resources.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo {
namespace {

using test::ScratchDir;

// The program's title, a text of its own string table.
constexpr uint32_t kTitleId = 65168;
// A number the program's own table does not use.
constexpr uint32_t kModuleOnlyId = 100;

// Reads the program's table directly, past any loaded module, to give the expected fallback text.
// An unknown number gives an empty string.
std::string OwnText(uint32_t id) { return std::string(os::FindOwnString(id).value_or("")); }

// A program file "sekuvo" (no extension, as on POSIX) in a scratch directory, and modules
// beside it.
class LanguageModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { UnloadLanguageModule(); }
  void TearDown() override { UnloadLanguageModule(); }

  // Only a path: the tests do not create this file, so the search must work from the name alone.
  std::string Program() const { return dir_.At("sekuvo"); }
  void WriteModule(const std::string& code, const std::string& content) const {
    dir_.WriteFile("sekuvo." + code, content);
  }

  ScratchDir dir_;
};

// The three kinds of line a module can hold here: a remark after #, a numbered text, and a window
// text under its dotted name.
const char kEnglishModule[] =
    "# English texts\n"
    "65168 = Secure and send the completed questionnaire\n"
    "100 = Only in the module\n"
    "TMainForm.Caption = Sekuvo in English\n";

TEST_F(LanguageModuleTest, WithoutModuleNothingChanges) {
  EXPECT_FALSE(LoadLanguageModuleBeside(Program(), "EN"));
  EXPECT_EQ(LoadResString(kTitleId), OwnText(kTitleId));
  EXPECT_EQ(LoadResString(kModuleOnlyId), "");
  EXPECT_EQ(LoadWindowText("TMainForm.Caption"), "");
}

TEST_F(LanguageModuleTest, ModuleTextsReplaceTheOwnOnes) {
  WriteModule("EN", kEnglishModule);
  ASSERT_TRUE(LoadLanguageModuleBeside(Program(), "EN"));
  EXPECT_EQ(LoadResString(kTitleId), "Secure and send the completed questionnaire");
  EXPECT_EQ(LoadResString(kModuleOnlyId), "Only in the module");
  // Names of window texts are compared without case. The name asked for next has no line in the
  // module and gives an empty text.
  EXPECT_EQ(LoadWindowText("tmainform.caption"), "Sekuvo in English");
  EXPECT_EQ(LoadWindowText("TMainForm.SendButton.Caption"), "");

  UnloadLanguageModule();
  EXPECT_EQ(LoadResString(kTitleId), OwnText(kTitleId));
  EXPECT_EQ(LoadWindowText("TMainForm.Caption"), "");
}

TEST_F(LanguageModuleTest, TextsTheModuleLacksComeFromTheProgram) {
  WriteModule("EN", "100 = Only in the module\n");
  // The fallback works per text: a module that lacks the title still loads, and only that text
  // comes from the program.
  ASSERT_TRUE(LoadLanguageModuleBeside(Program(), "EN"));
  EXPECT_EQ(LoadResString(kTitleId), OwnText(kTitleId));
}

TEST_F(LanguageModuleTest, LongerCodeFallsBackToItsFirstTwoCharacters) {
  WriteModule("EN", kEnglishModule);
  EXPECT_EQ(LoadedLanguageCode(), "");
  ASSERT_TRUE(LoadLanguageModuleBeside(Program(), "ENU"));
  EXPECT_EQ(LoadResString(kModuleOnlyId), "Only in the module");
  // Reports the code of the file that was found, not the one asked for: ENU has no module, so the
  // search ended at EN.
  EXPECT_EQ(LoadedLanguageCode(), "EN");
  UnloadLanguageModule();
  EXPECT_EQ(LoadedLanguageCode(), "");
}

// An installed program keeps its modules in <prefix>/share/sekuvo/; one beside it comes first.
TEST_F(LanguageModuleTest, InstalledModulesLieInTheSharedDataFolder) {
  dir_.MakeDirs("usr/bin");
  dir_.PlaceFile("usr/share/sekuvo/sekuvo.EN", "100 = installed\n");
  ASSERT_TRUE(LoadLanguageModuleBeside(dir_.At("usr/bin/sekuvo"), "EN"));
  EXPECT_EQ(LoadResString(kModuleOnlyId), "installed");
  dir_.WriteFile("usr/bin/sekuvo.EN", "100 = beside\n");
  // The same code is loaded again without unloading. The new file must win, so a load searches
  // afresh even when that language is already loaded.
  ASSERT_TRUE(LoadLanguageModuleBeside(dir_.At("usr/bin/sekuvo"), "EN"));
  EXPECT_EQ(LoadResString(kModuleOnlyId), "beside");
}

TEST_F(LanguageModuleTest, OwnModuleOfTheFullCodeWins) {
  WriteModule("EN", "100 = EN\n");
  // Both files exist, so this shows the order of the search: the full code first, its first two
  // characters only after that.
  WriteModule("ENGB", "100 = ENGB\n");
  ASSERT_TRUE(LoadLanguageModuleBeside(Program(), "ENGB"));
  EXPECT_EQ(LoadResString(kModuleOnlyId), "ENGB");
}

TEST_F(LanguageModuleTest, UnusableCodesAreRefused) {
  WriteModule("EN", kEnglishModule);
  // This file exists, as does the EN one, so the refusal must come from the code itself: four
  // characters are accepted above, five are not. Codes with a slash would lead out of the
  // program's folder.
  WriteModule("ENGLI", kEnglishModule);
  for (const char* code : {"", "ENGLI", "E/N", "../"}) {
    EXPECT_FALSE(LoadLanguageModuleBeside(Program(), code)) << code;
  }
  EXPECT_FALSE(LoadLanguageModuleBeside("", "EN"));
  EXPECT_EQ(LoadResString(kModuleOnlyId), "");
}

TEST_F(LanguageModuleTest, ModuleNameReplacesOnlyTheFileNamesExtension) {
  dir_.MakeDirs("app.v2");
  // A trap: cutting at the last dot of the whole path would turn app.v2/sekuvo into app.EN and
  // find this file.
  dir_.WriteFile("app.EN", "100 = wrong place\n");
  dir_.WriteFile("app.v2/sekuvo.EN", "100 = beside the program\n");
  for (const char* program : {"app.v2/sekuvo", "app.v2/sekuvo.exe"}) {
    UnloadLanguageModule();
    ASSERT_TRUE(LoadLanguageModuleBeside(dir_.At(program), "EN")) << program;
    EXPECT_EQ(LoadResString(kModuleOnlyId), "beside the program") << program;
  }
}

TEST_F(LanguageModuleTest, LoadingReplacesTheEarlierModuleWhole) {
  WriteModule("NL", "100 = NL only\nTMainForm.Caption = NL\n");
  WriteModule("EN", "65168 = English title\n");
  ASSERT_TRUE(LoadLanguageModuleBeside(Program(), "NL"));
  // No unload in between. Number 100 and the caption existed only in the NL module and must be
  // gone, so modules are not merged.
  ASSERT_TRUE(LoadLanguageModuleBeside(Program(), "EN"));
  EXPECT_EQ(LoadResString(kTitleId), "English title");
  EXPECT_EQ(LoadResString(kModuleOnlyId), "");
  EXPECT_EQ(LoadWindowText("TMainForm.Caption"), "");
}

TEST_F(LanguageModuleTest, UnreadableModuleKeepsTheLoadedOne) {
  WriteModule("EN", kEnglishModule);
  // Three ways to fail: an unknown escape in the text, a folder where the file should be, and no
  // file at all. None of them may disturb the module already loaded.
  WriteModule("DE", "100 = bad escape \\q\n");
  dir_.MakeDirs("sekuvo.FR");
  ASSERT_TRUE(LoadLanguageModuleBeside(Program(), "EN"));
  EXPECT_FALSE(LoadLanguageModuleBeside(Program(), "DE"));
  EXPECT_FALSE(LoadLanguageModuleBeside(Program(), "FR"));
  EXPECT_FALSE(LoadLanguageModuleBeside(Program(), "IT"));
  EXPECT_EQ(LoadResString(kModuleOnlyId), "Only in the module");
}

TEST_F(LanguageModuleTest, ReadersSeeEitherModuleWhileItIsSwapped) {
  WriteModule("NL", "100 = NL\n");
  WriteModule("EN", "100 = EN\n");
  ASSERT_TRUE(LoadLanguageModuleBeside(Program(), "NL"));
  std::atomic<bool> done{false};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!done) {
        const std::string text = LoadResString(kModuleOnlyId);
        // An empty text here would mean that a reader saw the moment between the old module and
        // the new one. Threads only count such cases; the check follows after they are joined.
        if (text != "NL" && text != "EN") ++unexpected;
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    // Starts with EN because NL is loaded, so each round really switches. EXPECT is needed, as an
    // ASSERT would leave the function with threads still running, and destroying those ends the
    // program.
    EXPECT_TRUE(LoadLanguageModuleBeside(Program(), i % 2 == 0 ? "EN" : "NL"));
  }
  // Must come before the joins, since the readers loop until it is set.
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(unexpected, 0);
}

}  // namespace
}  // namespace sekuvo
