// The windows as a screen reader meets them through the real accessibility bus: the program
// runs on an X server of the test's own with a private session bus and the desktop's
// accessibility bus (at-spi2-core), and atspi-tree.py walks the main window, the configuration
// dialog and the disclaimer with pyatspi. Every control that takes the focus is named by the
// label the user sees and the main window's fields and buttons are described by their help texts;
// Qt's style options work beside the program's own; while a large questionnaire is secured the
// progress bar is named and reports its value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/support/ProgramRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SessionBus.h"
#include "tests/support/VirtualDisplay.h"

namespace sekuvo::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::Not;
using ::testing::StartsWith;

// Seconds the walker waits for the window; generous, for a machine under load.
constexpr const char* kWindowWait = "120";

// One accessible object as the walker printed it.
struct Accessible {
  std::string role;
  std::string name;
  std::string description;
  bool focusable = false;
  std::string labelledBy;
  std::string contents;  // a field's text
  std::string path;      // the roles from the window down
  int window = 0;        // 0: the main window, then each dialog the walker opened
};

struct Walk {
  std::vector<Accessible> objects;
  std::vector<std::pair<std::string, int>> progress;  // name and value while securing
  std::string output;
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

Walk ParseWalk(const std::string& output) {
  Walk walk;
  walk.output = output;
  int window = 0;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields = Fields(line);
    if (fields.size() >= 6 && fields[0] == "object") {
      fields.resize(8);
      walk.objects.push_back({fields[2], fields[3], fields[4], fields[5] == "1", fields[6],
                              fields[7], fields[1], window});
    } else if (!fields.empty() && fields[0] == "window") {
      ++window;
    } else if (fields.size() == 3 && fields[0] == "progress") {
      walk.progress.emplace_back(fields[1], std::stoi(fields[2]));
    }
  }
  return walk;
}

// The controls of window `window` that take the focus, without the entries of a combo box's list,
// which are its value.
std::vector<Accessible> FocusableIn(const Walk& walk, int window) {
  std::vector<Accessible> focusable;
  for (const Accessible& object : walk.objects) {
    if (object.window == window && object.focusable &&
        object.path.find("combo box/") == std::string::npos) {
      focusable.push_back(object);
    }
  }
  return focusable;
}

// Every focusable control of window `window` has a name without an access-key marker, and one
// with a label of its own beside it is named by that label's text. A combo box is the exception
// the platform makes: its name is its current entry and the label reaches it as its relation.
void ExpectNamedByTheirLabels(const Walk& walk, int window) {
  for (const Accessible& object : FocusableIn(walk, window)) {
    SCOPED_TRACE(object.role + " " + object.name);
    EXPECT_FALSE(object.name.empty());
    EXPECT_THAT(object.name, Not(::testing::HasSubstr("&")));
    if (!object.labelledBy.empty() && object.role != "combo box") {
      EXPECT_EQ(object.name, object.labelledBy);
    }
  }
}

// A program home whose one mail program is the recording library, with a display, a session
// bus and the accessibility bus on it.
class ScreenReader : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* needed : {"/usr/libexec/at-spi-bus-launcher", "/usr/bin/dbus-send",
                               "/usr/lib/python3/dist-packages/pyatspi", "/usr/bin/xwd"}) {
      ASSERT_TRUE(std::filesystem::exists(needed)) << needed << " (scripts/setup.sh installs it)";
    }
    ASSERT_FALSE(display_.Name().empty()) << display_.Report();
    bus_ = std::make_unique<SessionBus>(home_.Dir().Path());
    ASSERT_FALSE(bus_->Address().empty()) << bus_->Report();
    Variables session = bus_->Session();
    session.emplace_back("DISPLAY", display_.Name());
    accessibilityBus_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher"},
                                       home_.At("atspi.log"), session);
    ASSERT_TRUE(AccessibilityBusAnswers()) << home_.ReadFile("atspi.log");

    home_.WriteMachineHive(
        "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail]\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Recorder]\r\n\"DLLPath\"=\"" +
        std::string(SEKUVO_RECORDING_MAPI) + "\"\r\n\r\n");
  }

  // env(1) with the session bus and the display, to put before a command.
  std::vector<std::string> EnvCommand() const {
    return {"/usr/bin/env", "DBUS_SESSION_BUS_ADDRESS=" + bus_->Address(),
            "DISPLAY=" + display_.Name()};
  }

  // The launcher has taken its name on the session bus and hands out the bus's address.
  bool AccessibilityBusAnswers() const {
    std::vector<std::string> ask = EnvCommand();
    ask.insert(ask.end(), {"/usr/bin/dbus-send", "--session", "--print-reply",
                           "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
    for (int attempt = 0; attempt < 600; ++attempt) {
      if (CommandOutput(ask).find("unix:") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Starts the program with `arguments` on the display and both buses, and walks its window.
  // `whileShown` runs after the walk, while the window is still open.
  // `mode`: what the walker does after the main window ("secure", "dialogs"), or nothing.
  Walk WalkWindow(const std::vector<std::string>& arguments, const std::string& mode,
                  const std::function<void()>& whileShown = {}) {
    Variables variables = TestHomeVariables(home_.Dir().Path());
    for (const auto& variable : bus_->Session()) variables.push_back(variable);
    variables.insert(variables.end(), {{"DISPLAY", display_.Name()},
                                       {"QT_QPA_PLATFORM", "xcb"},
                                       {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
                                       {"QT_ACCESSIBILITY", "1"},
                                       {"SEKUVO_HEADLESS", "0"},
                                       {"SEKUVO_MAPI_RECORD", home_.At("record.txt")},
                                       {"LANG", "C.UTF-8"}});
    std::vector<std::string> command = {ProgramPath(), "/LogFile:" + home_.At("sekuvo.log")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess program(command, home_.At("program.log"), variables);
    std::vector<std::string> walker = EnvCommand();
    walker.insert(walker.end(),
                  {"/usr/bin/python3", SEKUVO_SOURCE_DIR "/tests/app/atspi-tree.py", kWindowWait});
    if (!mode.empty()) walker.push_back(mode);
    Walk walk = ParseWalk(CommandOutput(walker));
    if (whileShown) whileShown();
    return walk;
  }

  // The share of black among the pixels of the window titled `title`, from a screenshot; -1
  // when there was none to take.
  double BlackShare(const std::string& title) const {
    const std::string histogram = CommandOutput(
        {"/bin/sh", "-c",
         "xwd -silent -display \"$0\" -name \"$1\" | convert xwd:- -format %c histogram:info:-",
         display_.Name(), title});
    double black = 0;
    double all = 0;
    std::istringstream in(histogram);
    for (std::string line; std::getline(in, line);) {
      const double count = std::atof(line.c_str());
      all += count;
      if (line.find("#000000") != std::string::npos) black += count;
    }
    return all > 0 ? black / all : -1;
  }

  VirtualDisplay display_;
  ProgramHome home_;
  std::unique_ptr<SessionBus> bus_;
  std::unique_ptr<ChildProcess> accessibilityBus_;
};

TEST_F(ScreenReader, EveryFocusableControlIsNamedByItsLabelAndDescribedByItsHelp) {
  const Walk walk = WalkWindow({home_.WriteFile("data/opgave.xml", "<opgave/>\r\n")}, "");
  ASSERT_FALSE(walk.objects.empty()) << walk.output << home_.ReadFile("program.log");

  // What a reader says on each Tab stop, in order, and how its help text starts.
  struct Stop {
    const char* role;
    const char* name;
    const char* descriptionStart;
  };
  const std::vector<Stop> stops = {
      {"progress bar", "Voortgang van het beveiligen", ""},
      {"text", "Internet e-mailadres", "Het tekstvak \"Internet e-mailadres\""},
      {"text", "Bestandsnaam te beveiligen ingevulde vragenlijst", "Invoervak"},
      {"text", "Bestandsnaam nieuw beveiligde vragenlijst", "Invoervak"},
      {"text", "Toegekend berichtnummer", "Het tekstvak \"Toegekend berichtnummer\""},
      {"push button", "Configureren...", "Indrukken van de knop \"Configureren...\""},
      {"push button", "Openen...", "Indrukken van de knop \"Openen...\""},
      {"push button", "Verzenden...", "Indrukken van de knop \"Verzenden...\""},
      {"push button", "Annuleren", "Indrukken van de knop \"Annuleren\""},
  };
  std::vector<std::string> expectedNames;
  std::vector<std::string> names;
  for (const Stop& stop : stops) expectedNames.emplace_back(stop.name);
  ExpectNamedByTheirLabels(walk, 0);
  const std::vector<Accessible> focusable = FocusableIn(walk, 0);
  std::map<std::string, const Accessible*> byName;
  for (const Accessible& object : focusable) {
    names.push_back(object.name);
    byName[object.name] = &object;
  }
  EXPECT_THAT(names, ElementsAreArray(expectedNames)) << walk.output;
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.name);
    const auto found = byName.find(stop.name);
    if (found == byName.end()) continue;
    EXPECT_EQ(found->second->role, stop.role);
    if (*stop.descriptionStart != '\0') {
      EXPECT_THAT(found->second->description, StartsWith(stop.descriptionStart));
    }
    if (found->second->role == "text") {
      EXPECT_EQ(found->second->labelledBy, stop.name);
    }
  }
}

TEST_F(ScreenReader, TheDialogsControlsAreNamedByTheirLabels) {
  const Walk walk = WalkWindow({home_.WriteFile("data/opgave.xml", "<opgave/>\r\n")}, "dialogs");
  ASSERT_THAT(walk.output, ::testing::HasSubstr("window\tSekuvo - Copyright"))
      << walk.output << home_.ReadFile("program.log");
  // The configuration dialog, then the disclaimer opened from it.
  for (const int window : {1, 2}) ExpectNamedByTheirLabels(walk, window);
  struct Control {
    int window;
    const char* role;
    const char* name;
    const char* label;  // its own label's text, if it has one
  };
  const std::vector<Control> controls = {
      {1, "text", "Uw kenmerk", "Uw kenmerk"},
      {1, "combo box", "Recorder", "E-mailprogramma"},
      {1, "check box", "E-mailadres als plakbare tekst op klembord kopiëren", ""},
      {1, "radio button", "Handmatig opslaan als bestand en zelf mailen", ""},
      {1, "push button", "Disclaimer...", ""},
      {2, "text", "Copyright, aansprakelijkheid en licentie", ""},
      {2, "push button", "OK", ""},
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.name);
    const std::vector<Accessible> focusable = FocusableIn(walk, control.window);
    const auto found = std::find_if(focusable.begin(), focusable.end(), [&](const auto& o) {
      return o.role == control.role && o.name == control.name;
    });
    ASSERT_NE(found, focusable.end()) << walk.output;
    EXPECT_EQ(found->labelledBy, control.label);
  }
}

TEST_F(ScreenReader, TheProgressBarIsNamedAndReportsItsValueWhileSecuring) {
  const std::string large = home_.WriteFile("data/groot.xml", std::string(48 << 20, 'x'));
  const Walk walk = WalkWindow({large}, "secure");
  ASSERT_FALSE(walk.progress.empty()) << walk.output << home_.ReadFile("program.log");
  bool moved = false;
  for (const auto& [name, value] : walk.progress) {
    EXPECT_EQ(name, "Voortgang van het beveiligen");
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 100);
    moved = moved || value > 0;
  }
  EXPECT_TRUE(moved) << walk.output;
}

// Qt's own options stand beside the program's parameters: Qt takes them, the questionnaire
// argument still fills its field, and the window is drawn with the high-contrast style sheet.
TEST_F(ScreenReader, QtsStyleOptionsWorkBesideTheProgramsParameters) {
  const std::string questionnaire = home_.WriteFile("data/opgave.xml", "<opgave/>\r\n");
  const std::string styleSheet = SEKUVO_SOURCE_DIR "/resources/high-contrast.qss";
  const std::string title = "Beveiligen en verzenden van de ingevulde vragenlijst";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string field;  // what the questionnaire field holds
  };
  const std::vector<Case> cases = {
      {"with a questionnaire",
       {"-style", "Fusion", "-stylesheet", styleSheet, questionnaire},
       questionnaire},
      {"the options last", {questionnaire, "-stylesheet", styleSheet}, questionnaire},
      {"without a questionnaire", {"-stylesheet", styleSheet, "-style", "Fusion"}, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    double black = -1;
    const Walk walk = WalkWindow(test.arguments, "", [&] { black = BlackShare(title); });
    const auto field = std::find_if(walk.objects.begin(), walk.objects.end(), [](const auto& o) {
      return o.role == "text" && o.name == "Bestandsnaam te beveiligen ingevulde vragenlijst";
    });
    ASSERT_NE(field, walk.objects.end()) << walk.output << home_.ReadFile("program.log");
    EXPECT_EQ(field->contents, test.field) << home_.ReadFile("sekuvo.log");
    EXPECT_GT(black, 0.5) << "the window is drawn white on black";
  }
}

}  // namespace
}  // namespace sekuvo::test
