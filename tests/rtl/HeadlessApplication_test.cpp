/*
 * Checks an application object that stands in for message boxes and dialogs where there is no
 * display. Boxes and dialogs are turned into text on a stream, which the tests read back in full,
 * and the return value is the answer a user would have given. Apart from the test of the default
 * stream, each case passes in its own string stream, so the exact output can be compared.
 */
#include "rtl/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sekuvo {
namespace {

// The caption comes first, then the text, each ending in one line feed. CR LF, and CR alone,
// become a line feed, and a break already at the end of the text is not doubled: "Regel\r\n\r\nna
// een lege regel\r\n" ends in a single "\n". An empty text still gives its own empty line. The
// answer follows the button set in the flags, so MB_YESNO gives IDYES and icon flags do not
// matter.
TEST(THeadlessApplicationTest, MessageBoxWritesCaptionAndTextAndAnswersTheFirstButton) {
  const struct {
    const char* text;
    const char* caption;
    uint32_t flags;
    const char* output;
    int result;
  } cases[] = {
      {"Het bericht is NIET verzonden.\r\nHet versturen via e-mail is geannuleerd.",
       "Beveiligen en verzenden van de ingevulde vragenlijst",
       MB_SETFOREGROUND | MB_ICONINFORMATION,
       "Beveiligen en verzenden van de ingevulde vragenlijst\n"
       "Het bericht is NIET verzonden.\nHet versturen via e-mail is geannuleerd.\n",
       IDOK},
      {"Regel\r\n\r\nna een lege regel\r\n", "Titel", MB_ICONERROR | MB_SYSTEMMODAL,
       "Titel\nRegel\n\nna een lege regel\n", IDOK},
      {"cr\ralone", "", MB_OK, "\ncr\nalone\n", IDOK},
      {"", "Leeg", MB_OK, "Leeg\n\n", IDOK},
      {"Opnieuw?", "Vraag", MB_YESNO | MB_ICONQUESTION, "Vraag\nOpnieuw?\n", IDYES},
      {"Nog eens?", "Fout", MB_RETRYCANCEL, "Fout\nNog eens?\n", IDRETRY},
  };
  for (const auto& c : cases) {
    std::ostringstream output;
    THeadlessApplication application(output);
    EXPECT_EQ(application.MessageBox(c.text, c.caption, c.flags), c.result) << c.text;
    EXPECT_EQ(output.str(), c.output) << c.text;
  }
}

TEST(THeadlessApplicationTest, WritesToStandardErrorUnlessToldOtherwise) {
  THeadlessApplication application;
  ::testing::internal::CaptureStderr();
  application.MessageBox("tekst", "titel", MB_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "titel\ntekst\n");
}

TEST(THeadlessApplicationTest, BoxesFromSeveralThreadsDoNotMix) {
  std::ostringstream output;
  THeadlessApplication application(output);
  constexpr int kBoxes = 200;
  auto show = [&application](const char* caption) {
    for (int i = 0; i < kBoxes; ++i) application.MessageBox("een\r\ntwee", caption, MB_OK);
  };
  std::thread worker(show, "B");
  // Runs on the main thread while the worker shows its own boxes on the same object.
  show("A");
  // The stream may be read only after the join, since the worker writes to it until then.
  worker.join();
  std::istringstream lines(output.str());
  std::string caption, first, second;
  int boxes = 0;
  while (std::getline(lines, caption)) {
    // Each box is exactly three lines, so a box broken up by the other thread shows as a wrong
    // caption or text, or as a missing line.
    ASSERT_TRUE(std::getline(lines, first) && std::getline(lines, second));
    EXPECT_TRUE(caption == "A" || caption == "B") << caption;
    EXPECT_EQ(first + "/" + second, "een/twee");
    ++boxes;
  }
  EXPECT_EQ(boxes, 2 * kBoxes);
}

TEST(THeadlessApplicationTest, DialogsCountAsCancelledWithAMessage) {
  std::ostringstream output;
  THeadlessApplication application(output);
  TFileDialog dialog;
  dialog.title = "Naar ZEB te mailen beveiligde vragenlijst opslaan als";
  dialog.fileName = "NAARZEB.TXT";
  EXPECT_FALSE(application.ExecuteSaveDialog(dialog));
  // A cancelled dialog leaves the proposed file name as it was.
  EXPECT_EQ(dialog.fileName, "NAARZEB.TXT");
  dialog.title = "Openen te beveiligen ingevulde vragenlijst";
  EXPECT_FALSE(application.ExecuteOpenDialog(dialog));
  EXPECT_EQ(output.str(),
            "The dialog \"Naar ZEB te mailen beveiligde vragenlijst opslaan als\" cannot be shown "
            "without a display; it counts as cancelled.\n"
            "The dialog \"Openen te beveiligen ingevulde vragenlijst\" cannot be shown without a "
            "display; it counts as cancelled.\n");
}

TEST(THeadlessApplicationTest, NoWindowsClipboardOrCursor) {
  std::ostringstream output;
  THeadlessApplication application(output);
  EXPECT_FALSE(application.CanShowWindows());
  EXPECT_FALSE(application.SetClipboardText("ontvangst@zebdal.example"));
  EXPECT_FALSE(application.CursorPos().has_value());
  EXPECT_EQ(output.str(), "");
}

}  // namespace
}  // namespace sekuvo
