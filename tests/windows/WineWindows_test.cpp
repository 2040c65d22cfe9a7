// The Windows program's windows under Wine, used as a person uses them: on an X server of the
// test's own, in a Wine prefix of its own whose windows sit on Wine's virtual desktop (drawn with
// Windows' own title bars), driven by the keyboard through tools/WindowDriver.cpp, which finds a
// window by its title and types into it. Each case leaves a screenshot of the desktop at the
// moment it names in tests/windows/screenshots/ of the Linux build, to be looked at.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/support/ProgramRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogLines.h"
#include "tests/support/MapiRecords.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/TestReceiver.h"
#include "tests/support/VirtualDisplay.h"

namespace sekuvo::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

const std::string kQuestionnaire = "<opgave><omzet>987</omzet></opgave>\r\n";
const std::string kWindowsBuild = SEKUVO_WINDOWS_BUILD_DIR;
const std::string kScreenshots = std::string(SEKUVO_BUILD_DIR) + "/tests/windows/screenshots";

// The titles the program's windows carry.
const std::string kMainWindow = "Beveiligen en verzenden van de ingevulde vragenlijst";
const std::string kEnglishMainWindow = "Securing and sending the filled-in questionnaire";
const std::string kSaveDialog = "Naar ZEB te mailen beveiligde vragenlijst opslaan als";
const std::string kOpenDialog = "Openen te beveiligen ingevulde vragenlijst";
const std::string kConfigDialog = "Configureren beveiligen en verzenden";
const std::string kDoneBox = "Gereed met verzenden";
const std::string kDisclaimer = "Sekuvo - Copyright, aansprakelijkheid en licentie";
// The disclaimer's button in the configuration dialog (its item id: the first item's id, 100,
// plus its row in the dialog's table).
const std::string kDisclaimerButton = "112";

const std::string kPreferences = "HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences";
// Where a 32-bit installer registers its mail program.
const std::string kMailClients = "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Clients\\mail";

// One control of a window as a screen reader meets it, as the window driver lists it
// ("windriver controls", tools/WindowDriver.cpp): the window's own facts, then what the
// system's accessibility interface says of it.
struct WindowControl {
  int item = 0;
  std::string kind;  // by class and style: "edit", "button", "checkbox", "label", "picture", ...
  std::string text;
  bool tabStop = false;
  bool visible = false;
  bool enabled = false;
  bool focused = false;
  int left = 0;
  int top = 0;
  std::string role;  // empty, "client" (no role of its own), "text", "pushbutton", ...
  std::string name;
  std::string position;  // a progress bar's

  // Tab stops at it, as the dialog manager does.
  bool Focusable() const { return tabStop && visible && enabled; }
};

// The listing's lines of the listing's shape (Wine's own messages, if any, are left out).
std::vector<WindowControl> ParseControls(const std::string& listing) {
  std::vector<WindowControl> controls;
  for (const std::string& line : Lines(listing)) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() != 13) continue;
    WindowControl control;
    control.item = std::stoi(fields[0]);
    control.kind = fields[2];
    control.text = fields[3];
    const std::string flags = "," + fields[4] + ",";
    control.tabStop = flags.find(",tabstop,") != std::string::npos;
    control.visible = flags.find(",visible,") != std::string::npos;
    control.enabled = flags.find(",enabled,") != std::string::npos;
    control.focused = flags.find(",focused,") != std::string::npos;
    control.left = std::stoi(fields[5]);
    control.top = std::stoi(fields[6]);
    control.role = fields[7];
    control.name = fields[8];
    control.position = fields[12];
    controls.push_back(control);
  }
  return controls;
}

// A caption as the forms' logic names a control by it: without the access-key marker and
// without a closing colon.
std::string Spoken(std::string caption) {
  std::erase(caption, '&');
  if (!caption.empty() && caption.back() == ':') caption.pop_back();
  return caption;
}

// The name the system's accessibility proxies give a standard control: a button, check box,
// radio or group its own caption; a field (edit, combo box, progress bar) the caption of the
// label right before it among the window's children, or none when no label stands there.
std::string NameByLabel(const std::vector<WindowControl>& controls, size_t index) {
  const WindowControl& control = controls[index];
  if (control.kind == "button" || control.kind == "checkbox" || control.kind == "radio" ||
      control.kind == "group") {
    return Spoken(control.text);
  }
  if (index == 0 || controls[index - 1].kind != "label") return {};
  return Spoken(controls[index - 1].text);
}

// The accessibility role a control of `kind` has.
std::string RoleOf(const std::string& kind) {
  static const std::map<std::string, std::string> kRoles = {{"edit", "text"},
                                                            {"memo", "text"},
                                                            {"button", "pushbutton"},
                                                            {"checkbox", "checkbutton"},
                                                            {"radio", "radiobutton"},
                                                            {"combobox", "combobox"},
                                                            {"progressbar", "progressbar"}};
  const auto found = kRoles.find(kind);
  return found == kRoles.end() ? std::string() : found->second;
}

// What a screen reader says at one tab stop: the control's kind and its name. A control named
// only through the accessibility annotations the view sets (a field without a label of its
// own: the progress bar, the disclaimer's text) is marked `annotated`.
struct TabStop {
  std::string kind;
  std::string name;
  bool annotated = false;

  bool operator==(const TabStop&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const TabStop& stop) {
    return out << stop.kind << " \"" << stop.name << "\"" << (stop.annotated ? " (annotated)" : "");
  }
};

// The display, the prefix and its Wine server, made once for all cases: booting a prefix takes
// Wine seconds. The prefix lives in a scratch folder of this run, its server's socket below it.
struct Desktop {
  VirtualDisplay display{{"-screen", "0", "1024x768x24"}};
  ScratchDir folder;
  std::string prefix = folder.At("wineprefix");
  std::string out = prefix + "/drive_c/uit";
  std::string serverDir = folder.At("wine-tmp");
  std::string home = folder.At("home");
};
Desktop* TheDesktop = nullptr;

class WineWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TheDesktop = new Desktop;
    ASSERT_FALSE(TheDesktop->display.Name().empty()) << TheDesktop->display.Report();
    ProgramHome home;
    fs::create_directories(TheDesktop->prefix);
    const ProgramResult booted = RunInPrefix(home, "wine", {"wineboot", "-i"});
    ASSERT_EQ(booted.exitCode, 0) << booted.standardError;
    fs::create_directories(TheDesktop->out);
    fs::create_directories(kScreenshots);
    // The windows sit on Wine's virtual desktop, which draws their frames as Windows does and
    // takes the driver's keys without a window manager. The desktop that booting started is
    // ended, so that the next program starts the virtual one.
    ImportSettings(
        "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n\"Desktop\"=\"Default\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"
        "\"Default\"=\"800x600\"\r\n\r\n");
    StopWineServer();
  }

  static void StopWineServer() {
    ProgramHome home;
    RunInPrefix(home, "wineserver", {"-k"});
    RunInPrefix(home, "wineserver", {"-w"});
  }

  static void TearDownTestSuite() {
    if (TheDesktop == nullptr) return;
    StopWineServer();
    delete TheDesktop;
    TheDesktop = nullptr;
  }

  WineWindows() {
    const std::string& out = TheDesktop->out;
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) fs::remove_all(entry);
    for (const auto& [file, name] : std::vector<std::pair<std::string, std::string>>{
             {"bin/sekuvo.exe", "sekuvo.exe"},
             {"bin/sekuvo.EN", "sekuvo.EN"},
             {"tests/windows/windriver.exe", "windriver.exe"},
             {"tests/windows/RECMAPI.DLL", "RECMAPI.DLL"},
             {"tests/windows/dialogtemplates.exe", "dialogtemplates.exe"}}) {
      fs::copy_file(kWindowsBuild + "/" + file, out + "/" + name);
    }
    WriteFileContents(out + "/opgave.xml", kQuestionnaire);
    // 96 dots per inch, the settings of earlier cases gone.
    ImportSettings("[-HKEY_CURRENT_USER\\Software\\Zebhuis]\r\n\r\n[-" + kMailClients +
                   "\\Recorder]\r\n\r\n");
    SetDotsPerInch(96);
  }

  static ProgramResult RunInPrefix(ProgramHome& home, const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const RunOptions& given = {}) {
    home.SetEnvironment("WINEPREFIX", TheDesktop->prefix);
    fs::create_directories(TheDesktop->serverDir);
    home.SetEnvironment("TMPDIR", TheDesktop->serverDir);
    home.SetEnvironment("WINEDEBUG", "-all");
    home.SetEnvironment("LC_ALL", "C.UTF-8");
    home.SetEnvironment("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d");
    home.SetEnvironment("DISPLAY", TheDesktop->display.Name());
    // One home for the prefix's life: booting links the prefix's shell folders (Desktop,
    // Documents) into it, which the file dialogs list.
    fs::create_directories(TheDesktop->home);
    home.SetEnvironment("HOME", TheDesktop->home);
    // The program shows its windows here.
    home.SetEnvironment("SEKUVO_HEADLESS", "0");
    RunOptions options = given;
    options.program = program;
    return home.Run(arguments, options);
  }

  static void ImportSettings(const std::string& blocks) {
    WriteFileContents(TheDesktop->out + "/settings.reg", "REGEDIT4\r\n\r\n" + blocks);
    ProgramHome home;
    const ProgramResult imported =
        RunInPrefix(home, "wine", {"reg", "import", "C:\\uit\\settings.reg", "/reg:64"});
    ASSERT_EQ(imported.exitCode, 0) << imported.standardError;
  }

  void ChooseFileMode() {
    ImportSettings("[" + kPreferences +
                   "]\r\n\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n\r\n");
  }

  // The recording Simple MAPI library as the mail program "Recorder", so that the
  // configuration dialog offers a mail program.
  static void RegisterMailProgram() {
    ImportSettings("[" + kMailClients +
                   "\\Recorder]\r\n\"DLLPath\"=\"C:\\\\uit\\\\RECMAPI.DLL\"\r\n\r\n");
  }

  // The remembered value `name`, as the registry tool shows it ("0x1"); empty when there is none.
  static std::string Preference(const std::string& name) {
    ProgramHome home;
    const std::string shown =
        RunInPrefix(home, "wine", {"reg", "query", kPreferences, "/v", name}).standardOutput;
    const size_t dword = shown.find("REG_DWORD");
    if (dword == std::string::npos) return {};
    std::string value = shown.substr(dword + 9);
    value.erase(0, value.find_first_not_of(" \t"));
    return value.substr(0, value.find_first_of("\r\n"));
  }

  static void SetDotsPerInch(int dpi) {
    char value[16];
    std::snprintf(value, sizeof value, "%08x", dpi);
    ImportSettings("[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n\"LogPixels\"=dword:" +
                   std::string(value) + "\r\n\r\n");
  }

  // The window driver with `arguments`; true when it succeeded.
  bool Drive(const std::vector<std::string>& arguments) {
    ProgramHome home;
    std::vector<std::string> command = {"C:\\uit\\windriver.exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProgramResult driven = RunInPrefix(home, "wine", command);
    return driven.exitCode == 0;
  }
  bool WaitFor(const std::string& title) { return Drive({"wait", title, "30000"}); }
  bool Click(const std::string& title, const std::string& item) {
    return Drive({"click", title, item});
  }
  bool Keys(const std::string& title, const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"keys", title};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return Drive(arguments);
  }
  std::string Titles() {
    ProgramHome home;
    return RunInPrefix(home, "wine", {"C:\\uit\\windriver.exe", "titles"}).standardOutput;
  }

  // The whole X screen as build/tests/windows/screenshots/<name>.png.
  void Screenshot(const std::string& name) {
    // A window that was just shown paints itself first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string png = kScreenshots + "/" + name + ".png";
    // ImageMagick's import takes in the windows that Wine gives a visual of their own, which
    // xwd shows black.
    CommandOutput(
        {"/usr/bin/import", "-display", TheDesktop->display.Name(), "-window", "root", png});
    EXPECT_TRUE(fs::exists(png)) << png;
  }

  // Runs sekuvo.exe with `arguments` while `script` drives its windows. A script that fails
  // (returns false) ends the program, so that the case fails at once with what was on screen.
  // `environment`: further variables of the program's run.
  ProgramResult RunDriven(const std::vector<std::string>& arguments,
                          const std::function<bool()>& script, const std::string& failureShot,
                          const std::map<std::string, std::string>& environment = {}) {
    std::vector<std::string> command = {"C:\\uit\\sekuvo.exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    bool scripted = false;
    int pid = -1;
    RunOptions options;
    options.started = [&pid](int started) { pid = started; };
    options.whileRunning = [&] {
      if (std::exchange(scripted, true)) return;
      if (!script()) {
        ADD_FAILURE() << "the windows did not go as the script says; visible windows:\n"
                      << Titles();
        Screenshot(failureShot);
        if (pid > 0) kill(pid, SIGKILL);
      }
    };
    ProgramHome home;
    for (const auto& [name, value] : environment) home.SetEnvironment(name, value);
    running_ = &home;
    ProgramResult result = RunInPrefix(home, "wine", command, options);
    running_ = nullptr;
    return result;
  }

  // Waits until the running program has written `text` to standard error (beside each box).
  bool ErrorOutputShows(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (running_->ReadFile("stderr.txt").find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  // The home of the program that RunDriven runs, while it runs.
  ProgramHome* running_ = nullptr;

  // Presses Enter in the save dialog and in the success box that follows it.
  bool SaveAndConfirm(const std::string& shotOfDialog) {
    if (!WaitFor(kSaveDialog)) return false;
    Screenshot(shotOfDialog);
    if (!Keys(kSaveDialog, {"Enter"}) || !WaitFor(kDoneBox)) return false;
    Screenshot(shotOfDialog + "-done");
    return Keys(kDoneBox, {"Enter"});
  }

  // The controls of the window titled `title`, as the window driver lists them.
  std::vector<WindowControl> ControlsOf(const std::string& title) {
    ProgramHome home;
    return ParseControls(
        RunInPrefix(home, "wine", {"C:\\uit\\windriver.exe", "controls", title}).standardOutput);
  }

  // Reads the window titled `title` as a screen reader does and checks it against `stops`, the
  // tab stops in the order Tab reaches them: each is named by its visible label (a button by its
  // own caption, a field by the label right before it), the tab order is the visual order (top
  // to bottom, left to right), the role matches the control's kind, no label, picture or line
  // takes a tab stop, and the focus is on a control that can take it. Returns the listing.
  std::vector<WindowControl> ExpectReadAs(const std::string& title,
                                          const std::vector<TabStop>& stops) {
    SCOPED_TRACE(title);
    const std::vector<WindowControl> controls = ControlsOf(title);
    EXPECT_FALSE(controls.empty());
    std::vector<TabStop> read;
    const WindowControl* previous = nullptr;
    int focused = 0;
    for (size_t index = 0; index < controls.size(); ++index) {
      const WindowControl& control = controls[index];
      SCOPED_TRACE("item " + std::to_string(control.item) + " \"" + control.text + "\"");
      if (control.focused) {
        ++focused;
        EXPECT_TRUE(control.Focusable()) << "the focus is on a control Tab cannot reach";
      }
      if (RoleOf(control.kind).empty()) {
        EXPECT_FALSE(control.tabStop) << control.kind << " with a tab stop";
        continue;
      }
      if (!control.Focusable()) continue;
      // A row: tops within a few pixels of each other.
      if (previous != nullptr) {
        EXPECT_TRUE(control.top > previous->top + 4 ||
                    (control.top >= previous->top - 4 && control.left > previous->left))
            << "Tab reaches it after the control at " << previous->left << "," << previous->top;
      }
      previous = &control;
      // The one stop of `stops` at this place says whether the name comes from annotations.
      const bool annotated = read.size() < stops.size() && stops[read.size()].annotated &&
                             stops[read.size()].kind == control.kind;
      TabStop stop{control.kind, annotated ? stops[read.size()].name : NameByLabel(controls, index),
                   annotated};
      if (!annotated) {
        EXPECT_FALSE(stop.name.empty()) << "a tab stop without a name";
      }
      // Wine's accessibility interface has roles of its own only for some classes (an edit is
      // "text"); for the others it answers with the plain client role, which says nothing.
      if (control.role != "client") {
        EXPECT_EQ(control.role, RoleOf(control.kind));
      }
      // Wine names an edit by its label and a button by its caption, as Windows does, keeping a
      // label's closing colon; a combo box it names by its entry instead, so its name is checked
      // through the label order above. Wine keeps no annotations (its IAccPropServices answers
      // E_NOTIMPL): an annotated name is checked where Wine gives one.
      if (control.kind != "combobox" && (!annotated || !control.name.empty())) {
        EXPECT_EQ(Spoken(control.name), stop.name) << "the name Wine's accessibility gives";
      }
      read.push_back(stop);
    }
    EXPECT_EQ(focused, 1) << "controls with the focus";
    EXPECT_THAT(read, ElementsAreArray(stops));
    return controls;
  }

  // A questionnaire of 256 MiB, C:\uit\groot.xml: its securing lasts long enough to be watched.
  static void WriteLargeQuestionnaire() {
    std::ofstream large(TheDesktop->out + "/groot.xml", std::ios::binary);
    const std::string line(1023, 'x');
    for (int kib = 0; kib < 256 * 1024; ++kib) large << line << '\n';
  }
  // Enter in the main window starts the securing; true once the title shows its percentage.
  bool StartSecuring() {
    return WaitFor(kMainWindow) && Keys(kMainWindow, {"Enter"}) && WaitFor("~%");
  }

  void ExpectSecuredExport() {
    OpenSecuredText(ReadFileContents(TheDesktop->out + "/NAARZEB.TXT"), nullptr, kQuestionnaire);
  }
};

// The dialog templates of every form, made into windows by the system on this desktop, hold each
// control of the form's table at its place (tests/windows/DialogTemplate_test.cpp).
TEST_F(WineWindows, TheDialogTemplatesPlaceEveryControl) {
  ProgramHome home;
  const ProgramResult result = RunInPrefix(home, "wine", {"C:\\uit\\dialogtemplates.exe"});
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
}

// A calling program that starts the program quiet but not unattended in file mode gets the
// system's save dialog, as a person would: Enter saves NAARZEB.TXT beside the program.
TEST_F(WineWindows, QuietStartupInFileModeShowsTheSaveDialog) {
  ChooseFileMode();

  const ProgramResult result = RunDriven(
      {"/QuietStartup", "/ResultIniFile:C:\\uit\\status.ini", "C:\\uit\\opgave.xml"},
      [this] { return SaveAndConfirm("quiet-save-dialog"); }, "quiet-save-failed");

  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_THAT(result.standardError, HasSubstr("C:\\uit\\NAARZEB.TXT"));
  ExpectSecuredExport();
}

// The main window opens with the questionnaire validated; Enter saves in file mode (the default
// button), Enter in the save dialog and in the success box, and Enter on "Afsluiten" ends the
// program, which succeeded.
TEST_F(WineWindows, TheMainWindowSavesInFileModeByEnter) {
  ChooseFileMode();

  const ProgramResult result = RunDriven(
      {"/ResultIniFile:C:\\uit\\status.ini", "C:\\uit\\opgave.xml"},
      [this] {
        if (!WaitFor(kMainWindow)) return false;
        Screenshot("main-window");
        if (!Keys(kMainWindow, {"Enter"}) || !SaveAndConfirm("main-save-dialog")) return false;
        Screenshot("main-window-saved");
        return Keys(kMainWindow, {"Enter"});
      },
      "main-window-failed");

  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  ExpectSecuredExport();
}

// Started without a questionnaire, "Openen..." is the default button: Enter opens the system's
// open dialog, the name typed there and Enter choose the file, and Enter saves it as before.
TEST_F(WineWindows, AFileChosenInTheOpenDialogIsSaved) {
  ChooseFileMode();

  const ProgramResult result = RunDriven(
      {},
      [this] {
        if (!WaitFor(kMainWindow)) return false;
        Screenshot("main-window-empty");
        if (!Keys(kMainWindow, {"Enter"}) || !WaitFor(kOpenDialog) ||
            !Drive({"type", kOpenDialog, "C:\\uit\\opgave.xml"})) {
          return false;
        }
        Screenshot("open-dialog");
        if (!Keys(kOpenDialog, {"Enter"}) || !Drive({"gone", kOpenDialog})) return false;
        Screenshot("main-window-chosen");
        if (!Keys(kMainWindow, {"Enter"}) || !SaveAndConfirm("chosen-save-dialog")) return false;
        return Keys(kMainWindow, {"Enter"});
      },
      "open-dialog-failed");

  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  ExpectSecuredExport();
}

// In mail mode Enter hands the secured questionnaire to the registered mail program while the
// window waits for the mail thread; the address goes to the clipboard as the settings ask.
TEST_F(WineWindows, TheMainWindowHandsTheFileToTheMailProgram) {
  RegisterMailProgram();
  ImportSettings("[" + kPreferences +
                 "]\r\n\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000000\r\n"
                 "\"AddressHandling\"=dword:00000001\r\n\"EMailProvider\"=\"Recorder\"\r\n\r\n");

  const ProgramResult result = RunDriven(
      {"C:\\uit\\opgave.xml"},
      [this] {
        if (!WaitFor(kMainWindow) || !Keys(kMainWindow, {"Enter"}) || !WaitFor(kDoneBox)) {
          return false;
        }
        Screenshot("mail-sent");
        if (!Keys(kDoneBox, {"Enter"})) return false;
        Screenshot("main-window-sent");
        return Keys(kMainWindow, {"Enter"});
      },
      "mail-failed", {{"SEKUVO_MAPI_RECORD", "C:\\uit\\record.txt"}});

  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const auto records = ParseMapiRecords(ReadFileContents(TheDesktop->out + "/record.txt"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("file0.fileName"), "NAARZEB.TXT");
  // The address went to the clipboard instead of the mail.
  EXPECT_EQ(records[0].count("recip0.address"), 0u);
}

// A language module chosen on the command line gives the window its texts.
TEST_F(WineWindows, TheMainWindowSpeaksEnglishWithTheEnglishModule) {
  ChooseFileMode();

  const ProgramResult result = RunDriven(
      {"/NaturalLanguage:EN", "C:\\uit\\opgave.xml"},
      [this] {
        if (!WaitFor(kEnglishMainWindow)) return false;
        Screenshot("main-window-english");
        return Keys(kEnglishMainWindow, {"Escape"});
      },
      "main-window-english-failed");

  // Closed without sending.
  EXPECT_EQ(result.exitCode, 1) << result.standardError;
}

// The configuration dialog, opened from the main window by its access key, changes to saving by
// hand, and the registry remembers it; its disclaimer opens and closes on the way.
TEST_F(WineWindows, TheConfigurationDialogRemembersSavingByHand) {
  RegisterMailProgram();

  const ProgramResult result = RunDriven(
      {"C:\\uit\\opgave.xml"},
      [this] {
        if (!WaitFor(kMainWindow) || !Keys(kMainWindow, {"Alt+c"}) || !WaitFor(kConfigDialog)) {
          return false;
        }
        Screenshot("config-dialog");
        if (!Click(kConfigDialog, kDisclaimerButton) || !WaitFor(kDisclaimer)) return false;
        Screenshot("disclaimer");
        if (!Keys(kDisclaimer, {"Enter"}) || !Drive({"gone", kDisclaimer})) return false;
        if (!Keys(kConfigDialog, {"Alt+h"})) return false;
        Screenshot("config-dialog-manual");
        if (!Keys(kConfigDialog, {"Enter"}) || !Drive({"gone", kConfigDialog})) return false;
        Screenshot("main-window-after-config");
        return Keys(kMainWindow, {"Escape"});
      },
      "config-dialog-failed");

  EXPECT_EQ(result.exitCode, 1) << result.standardError;
  EXPECT_EQ(Preference("DoManual"), "0x1");
}

// F1 explains the control that has the focus (the save button, in file mode), Shift+F1 the
// program as a whole; each text comes in an information box that Enter closes.
TEST_F(WineWindows, F1AndShiftF1ShowTheHelpTexts) {
  ChooseFileMode();

  const ProgramResult result = RunDriven(
      {"C:\\uit\\opgave.xml"},
      [this] {
        if (!WaitFor(kMainWindow) || !Keys(kMainWindow, {"F1"}) ||
            !ErrorOutputShows("start een dialoog om de door u ingevulde vragenlijst")) {
          return false;
        }
        Screenshot("help-save-button");
        // The box, above the window and with its title, takes the keys first.
        if (!Keys(kMainWindow, {"Enter"}) || !Keys(kMainWindow, {"Shift+F1"}) ||
            !ErrorOutputShows("beveiligt de ingevulde vragenlijst door hem te versleutelen")) {
          return false;
        }
        Screenshot("help-program");
        return Keys(kMainWindow, {"Enter"}) && Keys(kMainWindow, {"Escape"});
      },
      "help-failed");

  EXPECT_EQ(result.exitCode, 1) << result.standardError;
}

// Escape while a large questionnaire is secured (the title shows the percentage) stops the
// securing, and the program ends without saving anything, as a cancelled run.
TEST_F(WineWindows, EscapeWhileSecuringStopsAndSavesNothing) {
  ChooseFileMode();
  WriteLargeQuestionnaire();
  std::chrono::steady_clock::time_point escaped;

  const ProgramResult result = RunDriven(
      {"/ResultIniFile:C:\\uit\\status.ini", "C:\\uit\\groot.xml"},
      [&] {
        if (!StartSecuring()) return false;
        Screenshot("main-window-securing");
        escaped = std::chrono::steady_clock::now();
        return Keys("~%", {"Escape"});
      },
      "main-window-securing-failed");

  const auto stopped = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - escaped);
  RecordProperty("MillisecondsFromEscapeToTheEnd", static_cast<int>(stopped.count()));
  EXPECT_EQ(result.exitCode, 1) << result.standardError;
  EXPECT_FALSE(fs::exists(TheDesktop->out + "/NAARZEB.TXT"));
  EXPECT_THAT(ReadFileContents(TheDesktop->out + "/status.ini"), HasSubstr("Canceled=1"));
}

// The tab stops of the main window with a questionnaire given: the four fields, each named by its
// label ("Internet e-mailadres", not the office's name above it), then `buttons`, the buttons
// that are enabled ("Openen..." is not while a questionnaire is given).
std::vector<TabStop> MainWindowStops(const std::vector<std::string>& buttons) {
  std::vector<TabStop> stops = {{"edit", "Internet e-mailadres"},
                                {"edit", "Bestandsnaam te beveiligen ingevulde vragenlijst"},
                                {"edit", "Bestandsnaam nieuw beveiligde vragenlijst"},
                                {"edit", "Toegekend berichtnummer"}};
  for (const std::string& button : buttons) stops.push_back({"button", button});
  return stops;
}

// Each window read as a screen reader reads it: in file mode the main window; in mail mode the
// main window, the configuration dialog opened from it and the disclaimer opened from that.
// Only the chosen radio of the two is a tab stop: the system gives a radio its tab stop when it
// is checked and takes it when it is cleared, and the other is reached by its access key.
TEST_F(WineWindows, EveryWindowIsReadByItsLabelsInTheVisualOrder) {
  const std::vector<TabStop> configStops = {
      {"edit", "Uw kenmerk"},
      {"radio", "Automatisch aansturen van uw e-mailprogramma via MAPI"},
      {"combobox", "E-mailprogramma"},
      {"checkbox", "E-mailadres als plakbare tekst op klembord kopiëren"},
      {"checkbox", "Deze instellingen onthouden"},
      {"button", "Disclaimer..."},
      {"button", "OK"},
      {"button", "Annuleren"}};
  // The disclaimer's text has no label: its name is the window's subject, set as an annotation.
  const std::vector<TabStop> disclaimerStops = {
      {"memo", "Copyright, aansprakelijkheid en licentie", true}, {"button", "OK"}};
  struct Case {
    const char* mode;
    bool mailMode;
    std::vector<TabStop> mainStops;
  };
  const std::vector<Case> cases = {
      {"file", false, MainWindowStops({"Configureren...", "Opslaan als...", "Annuleren"})},
      {"mail", true, MainWindowStops({"Configureren...", "Verzenden...", "Annuleren"})},
  };
  for (const Case& mode : cases) {
    SCOPED_TRACE(std::string(mode.mode) + " mode");
    RegisterMailProgram();
    ImportSettings("[" + kPreferences + "]\r\n\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:" +
                   (mode.mailMode ? "00000000" : "00000001") +
                   "\r\n\"EMailProvider\"=\"Recorder\"\r\n\r\n");
    const std::string shot = std::string("read-") + mode.mode;

    const ProgramResult result = RunDriven(
        {"C:\\uit\\opgave.xml"},
        [&] {
          if (!WaitFor(kMainWindow)) return false;
          Screenshot(shot + "-main-window");
          ExpectReadAs(kMainWindow, mode.mainStops);
          if (!mode.mailMode) return Keys(kMainWindow, {"Escape"});
          if (!Keys(kMainWindow, {"Alt+c"}) || !WaitFor(kConfigDialog)) return false;
          Screenshot(shot + "-config-dialog");
          ExpectReadAs(kConfigDialog, configStops);
          if (!Click(kConfigDialog, kDisclaimerButton) || !WaitFor(kDisclaimer)) return false;
          Screenshot(shot + "-disclaimer");
          ExpectReadAs(kDisclaimer, disclaimerStops);
          return Keys(kDisclaimer, {"Enter"}) && Drive({"gone", kDisclaimer}) &&
                 Keys(kConfigDialog, {"Escape"}) && Drive({"gone", kConfigDialog}) &&
                 Keys(kMainWindow, {"Escape"});
        },
        shot + "-failed");

    EXPECT_EQ(result.exitCode, 1) << result.standardError;
  }
}

// While a large questionnaire is secured the progress bar is shown, has the focus and moves;
// Tab reaches it and the fields, whose texts stay readable, and "Annuleren", the one button
// that still works. Its name "Voortgang van het beveiligen" is an annotation, which Wine does
// not keep: it is checked where Wine gives a name.
TEST_F(WineWindows, WhileSecuringTheProgressBarHasTheFocusAndMoves) {
  ChooseFileMode();
  WriteLargeQuestionnaire();
  std::vector<TabStop> securingStops = MainWindowStops({"Annuleren"});
  securingStops.insert(securingStops.begin(),
                       {"progressbar", "Voortgang van het beveiligen", true});

  const ProgramResult result = RunDriven(
      {"C:\\uit\\groot.xml"},
      [&] {
        if (!StartSecuring()) return false;
        // The first reading may come before the first step of the securing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
          const std::vector<WindowControl> controls = ExpectReadAs("~%", securingStops);
          const auto bar = std::find_if(controls.begin(), controls.end(), [](const auto& control) {
            return control.kind == "progressbar";
          });
          if (bar == controls.end()) return false;
          EXPECT_TRUE(bar->visible && bar->focused);
          if (!bar->position.empty() && std::stoi(bar->position) > 0) break;
          if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the progress bar stays at " << bar->position;
            break;
          }
        }
        Screenshot("read-securing");
        return Keys("~%", {"Escape"});
      },
      "read-securing-failed");

  EXPECT_EQ(result.exitCode, 1) << result.standardError;
}

// Once the questionnaire is saved, the focus is on the message number it was given, which a
// screen reader reads out with its label; Tab no longer stops at the disabled "Opslaan als...",
// and Enter presses the default button, "Afsluiten".
TEST_F(WineWindows, AfterSavingTheFocusIsOnTheMessageNumber) {
  ChooseFileMode();
  const std::vector<TabStop> savedStops = MainWindowStops({"Configureren...", "Afsluiten"});

  const ProgramResult result = RunDriven(
      {"C:\\uit\\opgave.xml"},
      [&] {
        if (!WaitFor(kMainWindow) || !Keys(kMainWindow, {"Enter"}) ||
            !SaveAndConfirm("read-saved-dialog")) {
          return false;
        }
        Screenshot("read-saved");
        const std::vector<WindowControl> controls = ExpectReadAs(kMainWindow, savedStops);
        const auto focused = std::find_if(controls.begin(), controls.end(),
                                          [](const auto& control) { return control.focused; });
        if (focused == controls.end()) return false;
        EXPECT_EQ(Spoken(focused->name), "Toegekend berichtnummer");
        EXPECT_THAT(focused->text, ::testing::StartsWith("Sekuvo - "));
        return Keys(kMainWindow, {"Enter"});
      },
      "read-saved-failed");

  EXPECT_EQ(result.exitCode, 0) << result.standardError;
}

// At 144 dots per inch the dialog units grow with the font: the same layout, half as large again.
TEST_F(WineWindows, TheMainWindowGrowsAt144DotsPerInch) {
  ChooseFileMode();
  SetDotsPerInch(144);

  const ProgramResult result = RunDriven(
      {"C:\\uit\\opgave.xml"},
      [this] {
        if (!WaitFor(kMainWindow)) return false;
        Screenshot("main-window-144dpi");
        return Keys(kMainWindow, {"Escape"});
      },
      "main-window-144dpi-failed");

  EXPECT_EQ(result.exitCode, 1) << result.standardError;
}

}  // namespace
}  // namespace sekuvo::test
