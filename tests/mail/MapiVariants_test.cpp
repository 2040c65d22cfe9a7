/*
 * Checks what the MAPI mail client classes report about themselves, against registry hives and
 * files made in a scratch folder. A test first lets an install helper write the hives and place
 * the libraries, then asks the class found by its table position whether it is available, where
 * its library is and which profile or command it uses. That order matters, because some answers
 * are kept for the process after the first question. Detection is driven by tables of cases run
 * through parameterised fixtures, with one row for each installation. The Eudora tests go further
 * and start a small script in place of the program, so that the start and the wait for its window
 * can be observed.
 */
#include "mail/MapiVariants.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "mail/EudoraMapi.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "tests/mail/support/HiveText.h"
#include "tests/mail/support/MailTestEnvironment.h"
#include "tests/support/ChildProcess.h"

namespace sekuvo {
namespace {

using test::Block;
using test::MailTestEnvironment;

// Both prefixes end in the separator, so a key path is appended to them directly and must not
// begin with a backslash itself.
const std::string HKLM = "HKEY_LOCAL_MACHINE\\";
const std::string HKCU = "HKEY_CURRENT_USER\\";

// ---- The table ----------------------------------------------------------------------------

TEST(VariantTable, DisplayNamesInTableOrder) {
  // The place in this list is the table position, so inserting or moving a variant in the table
  // means doing the same here. Position 0 is a real entry with an empty display name.
  const std::vector<std::string> names = {
      "",
      "Microsoft Exchange Postvak IN (Inbox)",
      "Microsoft Outlook Express",
      "Lotus Notes R5+",
      "Netscape Communicator Messenger",
      "Microsoft Outlook 97 van MS-Office 97/8.0",
      "Microsoft Outlook 98 Zakelijk (Corporate)",
      "Microsoft Outlook 98 Internet Mail",
      "Standaard Mail-programma",
      "Qualcomm Eudora (met MAPI Server)",
      "Banyan Vines Intelligent Messaging (MAPI)",
      "Microsoft Outlook 2000 Zakelijk (Corporate)",
      "Internet Mail and News (MSIE3)",
  };
  // This has to be an ASSERT: the loop runs to kMapiVariantCount and indexes `names`, so with a
  // shorter list it would read past the end of the vector.
  ASSERT_EQ(names.size(), static_cast<size_t>(kMapiVariantCount));
  for (int position = 0; position < kMapiVariantCount; ++position) {
    EXPECT_EQ(VariantClass(position).DisplayName(), names[static_cast<size_t>(position)]);
    // The round trip from position to class and back must give the same number; two positions that
    // shared one class could not both pass.
    EXPECT_EQ(VariantIndex(VariantClass(position)), position);
  }
}

// Position 0 is also the answer for a class that is not in the table, so a caller cannot tell such
// a class from the entry at position 0 by the index alone.
TEST(VariantTable, ClassOutsideTheTableHasPositionZero) {
  class TStrangerClass : public TSimpleMapiClass {
   public:
    std::string DisplayName() const override { return "Vreemd"; }
  };
  EXPECT_EQ(VariantIndex(TStrangerClass()), 0);
}

// Exchange, Windows Messaging, Lotus Notes, Banyan Vines and Outlook 97 must answer true, the four
// clients in the second list false. The position is streamed into the message because a failure
// inside the loop would not otherwise show which variant it was.
TEST(VariantTable, MessagingBranchIsMessagingSubsystemClient) {
  for (int position : {kExchangeSimpleMapi, kWindowsMessagingSimpleMapi, kLotusNotesSimpleMapi,
                       kBanyanVinesSimpleMapi, kOutlook97SimpleMapi}) {
    EXPECT_TRUE(VariantClass(position).IsMessagingSubsystemClient()) << position;
  }
  for (int position : {kOutLookExpressSimpleMapi, kEudoraSimpleMapi,
                       kNetscapeCommunicatorSimpleMapi, kMSInternetMailAndNewsSimpleMapi}) {
    EXPECT_FALSE(VariantClass(position).IsMessagingSubsystemClient()) << position;
  }
}

// ---- Detection from hives and files -------------------------------------------------------

// One installation: what the hives and the file system hold, and which class should find it.
struct DetectionCase {
  std::string label;
  int variant;
  // Kept as a function and not run when the table is built, because the environment it fills
  // exists only once the fixture of that case has been constructed.
  std::function<void(const MailTestEnvironment&)> install;
  bool available;
  // The expected library, relative to the scratch folder; "" for none.
  std::string library;
};

// GoogleTest finds this overload by argument type and shows the label in its reports; without it
// the row would be printed as raw bytes.
void PrintTo(const DetectionCase& row, std::ostream* out) { *out << row.label; }

class Detection : public ::testing::TestWithParam<DetectionCase> {
 protected:
  // GoogleTest constructs a new fixture object for each case, so what one row installs goes into
  // an environment of its own.
  MailTestEnvironment env_;
};

TEST_P(Detection, FindsTheInstallation) {
  GetParam().install(env_);
  const TSimpleMapiClass& variantClass = VariantClass(GetParam().variant);
  // Availability and path are separate expectations. A class may name a library and still be
  // unavailable, as in the Version4 row: false together with "office/OMI4.DLL".
  EXPECT_EQ(variantClass.IsAvailable(), GetParam().available);
  // An empty `library` means that an empty path is expected, so it is not passed through At, which
  // serves to place a name in the scratch folder.
  EXPECT_EQ(variantClass.MapiDllPath(),
            GetParam().library.empty() ? std::string() : env_.At(GetParam().library));
}

// The system's library and the machine value that says Windows Messaging offers MAPI.
void InstallExchange(const MailTestEnvironment& env, const std::string& moreMachineKeys = {},
                     const std::string& userKeys = {}) {
  env.PlaceSystemMapi();
  // The extra machine keys are joined to the MAPI value and written in one call, so a case gets
  // its whole machine hive at once.
  env.WriteMachineHive(
      Block(HKLM + "SOFTWARE\\Microsoft\\Windows Messaging SubSystem", {{"MAPI", "1"}}) +
      moreMachineKeys);
  // The user hive is written only when a case has keys for it; otherwise the case runs without
  // this helper touching that hive.
  if (!userKeys.empty()) env.WriteUserHive(userKeys);
}

// The rows separate the two conditions for Exchange: the MAPI value and the library. With the
// library missing from the system folder, the path falls back to "state/sekuvo/MAPI32.DLL" whether
// or not a file is there, and availability then depends on the file. So
// "WindowsMessagingFallsBackUntested" expects that path together with false.
std::vector<DetectionCase> MessagingCases() {
  return {
      {"WindowsMessagingInSystemDir", kWindowsMessagingSimpleMapi,
       [](const auto& env) { env.PlaceSystemMapi(); }, true, "system/MAPI32.DLL"},
      {"WindowsMessagingFallsBackUntested", kWindowsMessagingSimpleMapi, [](const auto&) {}, false,
       "state/sekuvo/MAPI32.DLL"},
      {"WindowsMessagingInWindowsDir", kWindowsMessagingSimpleMapi,
       [](const auto& env) { env.PlaceRecordingLibrary("state/sekuvo/MAPI32.DLL"); }, true,
       "state/sekuvo/MAPI32.DLL"},
      {"ExchangeWithMapiValue", kExchangeSimpleMapi, [](const auto& env) { InstallExchange(env); },
       true, "system/MAPI32.DLL"},
      {"ExchangeWithoutMapiValue", kExchangeSimpleMapi,
       [](const auto& env) { env.PlaceSystemMapi(); }, false, "system/MAPI32.DLL"},
      {"ExchangeWithoutLibrary", kExchangeSimpleMapi,
       [](const auto& env) {
         // The value is written without placing any library, so the registry alone must not make
         // Exchange available.
         env.WriteMachineHive(
             Block(HKLM + "SOFTWARE\\Microsoft\\Windows Messaging SubSystem", {{"MAPI", "1"}}));
       },
       false, "state/sekuvo/MAPI32.DLL"},
      {"BanyanVines", kBanyanVinesSimpleMapi,
       [](const auto& env) {
         InstallExchange(env);
         // An empty file is enough, since only its presence plays a part. It marks Banyan Vines as
         // installed, while the library to load remains the system's MAPI32.DLL.
         env.PlaceFile("system/VNSMAI32.DLL", "");
       },
       true, "system/MAPI32.DLL"},
      {"BanyanVinesWithoutItsLibrary", kBanyanVinesSimpleMapi,
       [](const auto& env) { InstallExchange(env); }, false, "system/MAPI32.DLL"},
      {"InternetMailAndNews", kMSInternetMailAndNewsSimpleMapi,
       [](const auto& env) {
         // Three things are set up here: the library, the user's Mail key and the client
         // registration in the machine hive. The row after this one leaves out only the
         // registration, which turns availability to false while the path stays the same.
         env.PlaceFile("system/MAILNEWS.DLL", "");
         env.WriteUserHive(Block(HKCU + "Software\\Microsoft\\Internet Mail and News\\Mail"));
         env.WriteMachineHive(Block(HKLM + "Software\\Clients\\Mail\\Internet Mail and News"));
       },
       true, "system/MAILNEWS.DLL"},
      {"InternetMailAndNewsUnregistered", kMSInternetMailAndNewsSimpleMapi,
       [](const auto& env) {
         env.PlaceFile("system/MAILNEWS.DLL", "");
         env.WriteUserHive(Block(HKCU + "Software\\Microsoft\\Internet Mail and News\\Mail"));
       },
       false, "system/MAILNEWS.DLL"},
  };
}

// The label becomes part of the test name, so it may hold only letters, digits and underscores and
// must be unique within its suite. The first argument is a prefix, which is why "NotInstalled" can
// appear in several of these suites.
INSTANTIATE_TEST_SUITE_P(Messaging, Detection, ::testing::ValuesIn(MessagingCases()),
                         [](const auto& row) { return row.param.label; });

// The Outlook library registered as Outlook's mail client, and the OMI key of Office 8.0.
void InstallOutlookInternetMail(const MailTestEnvironment& env, const std::string& fixture,
                                const std::string& relative, bool omiKey) {
  // The helper needs the full path of the placed copy, because that is what goes into DllPath;
  // `relative` also decides the file name the class gets to see.
  const std::string library = env.PlaceFixture(fixture, relative);
  env.WriteMachineHive(
      Block(HKLM + "SOFTWARE\\Clients\\Mail\\Microsoft Outlook", {{"DllPath", library}}) +
      (omiKey ? Block(HKLM + "SOFTWARE\\Microsoft\\Office\\8.0\\Outlook\\OMI") : ""));
}

// Starting from the Version5 row, each of the others changes one thing. Another fixture or a
// missing OMI key makes the variant unavailable but leaves the path. Another file name takes the
// path away too.
std::vector<DetectionCase> OutlookInternetMailCases() {
  return {
      {"Version5", kOutlook98InternetMailOnlySimpleMapi,
       [](const auto& env) {
         InstallOutlookInternetMail(env, "mail/omi5.dll", "office/OMI5.DLL", true);
       },
       true, "office/OMI5.DLL"},
      {"Version4", kOutlook98InternetMailOnlySimpleMapi,
       [](const auto& env) {
         InstallOutlookInternetMail(env, "mail/omi4.dll", "office/OMI4.DLL", true);
       },
       false, "office/OMI4.DLL"},
      {"WithoutOmiKey", kOutlook98InternetMailOnlySimpleMapi,
       [](const auto& env) {
         InstallOutlookInternetMail(env, "mail/omi5.dll", "office/OMI5.DLL", false);
       },
       false, "office/OMI5.DLL"},
      {"LibraryNotNamedOmi", kOutlook98InternetMailOnlySimpleMapi,
       [](const auto& env) {
         // This is the same fixture as in the Version5 row, placed as MAPI5.DLL. The result is an
         // empty path, so the library is recognised by its file name and not by its contents
         // alone.
         InstallOutlookInternetMail(env, "mail/omi5.dll", "office/MAPI5.DLL", true);
       },
       false, ""},
  };
}

INSTANTIATE_TEST_SUITE_P(OutlookInternetMail, Detection,
                         ::testing::ValuesIn(OutlookInternetMailCases()),
                         [](const auto& row) { return row.param.label; });

// Outlook Express through its registered library, else MSIMNUI.DLL in its install folder.
void InstallOutlookExpress(const MailTestEnvironment& env, const std::string& registered,
                           const std::string& installed) {
  // `registered` has three forms: empty writes no client key, "missing" writes the key without
  // placing a file, and anything else is the fixture placed at the registered path. An empty
  // `installed` leaves out the install folder. With both empty the hive text is empty.
  std::string hive;
  if (!registered.empty()) {
    hive += Block(HKLM + "SOFTWARE\\Clients\\mail\\Outlook Express",
                  {{"DLLPath", env.At("express/registered.dll")}});
    // Skipping the file here leaves a registry entry that points to nothing, which is the
    // situation in which the install folder has to be used.
    if (registered != "missing") env.PlaceFixture(registered, "express/registered.dll");
  }
  if (!installed.empty()) {
    hive += Block(HKLM + "SOFTWARE\\Microsoft\\Outlook Express",
                  {{"InstallRoot", env.At("express/root")}});
    env.PlaceFixture(installed, "express/root/MSIMNUI.DLL");
  }
  env.WriteMachineHive(hive);
}

// The registered library is taken when its file exists, even with another one in the install
// folder: with oe6.dll registered and oe7.dll in the root, the answer is true for
// "express/registered.dll". Only when the registration is absent or its file is missing does the
// path become MSIMNUI.DLL under the root. The version rows accept 5 and 6 and refuse 7.
std::vector<DetectionCase> OutlookExpressCases() {
  const int oe = kOutLookExpressSimpleMapi;
  return {
      {"Version6", oe, [](const auto& env) { InstallOutlookExpress(env, "mail/oe6.dll", ""); },
       true, "express/registered.dll"},
      {"Version5", oe,
       [](const auto& env) { InstallOutlookExpress(env, "version/proef32.dll", ""); }, true,
       "express/registered.dll"},
      {"Version7", oe, [](const auto& env) { InstallOutlookExpress(env, "mail/oe7.dll", ""); },
       false, "express/registered.dll"},
      {"DescriptionWithoutOutlook", oe,
       [](const auto& env) { InstallOutlookExpress(env, "mail/mail6.dll", ""); }, false,
       "express/registered.dll"},
      {"NoVersionResource", oe,
       [](const auto& env) { InstallOutlookExpress(env, "version/other32.dll", ""); }, false,
       "express/registered.dll"},
      {"RegisteredLibraryWinsOverInstallRoot", oe,
       [](const auto& env) { InstallOutlookExpress(env, "mail/oe6.dll", "mail/oe7.dll"); }, true,
       "express/registered.dll"},
      {"InstallRootWhenRegisteredLibraryIsMissing", oe,
       [](const auto& env) { InstallOutlookExpress(env, "missing", "mail/oe6.dll"); }, true,
       "express/root/MSIMNUI.DLL"},
      {"InstallRootOnly", oe,
       [](const auto& env) { InstallOutlookExpress(env, "", "mail/oe6.dll"); }, true,
       "express/root/MSIMNUI.DLL"},
      {"NotInstalled", oe, [](const auto&) {}, false, ""},
  };
}

INSTANTIATE_TEST_SUITE_P(OutlookExpress, Detection, ::testing::ValuesIn(OutlookExpressCases()),
                         [](const auto& row) { return row.param.label; });

// Lotus Notes with version subkeys 4.6 and 5.0, each with its own folder; `withLibrary` names
// the version whose folder holds NMAILMAN.DLL.
void InstallLotusNotes(const MailTestEnvironment& env, const std::string& withLibrary,
                       const std::string& pathSuffix) {
  std::string hive = Block(HKLM + "SOFTWARE\\Lotus\\Notes");
  // The list holds character pointers; the loop variable makes a string of each, so that `"notes"
  // + version` is string concatenation.
  for (const std::string version : {"4.6", "5.0"}) {
    env.Dir().MakeDirs("notes" + version);
    // The suffix is added to both paths, so a case with "/" tests a folder written with a trailing
    // separator.
    hive += Block(HKLM + "SOFTWARE\\Lotus\\Notes\\" + version,
                  {{"Path", env.At("notes" + version) + pathSuffix}, {"Name", "notes"}});
  }
  // Only one of the two folders gets the library, although both versions are registered; that is
  // what lets a case tell which version was chosen.
  env.PlaceFile("notes" + withLibrary + "/NMAILMAN.DLL", "");
  env.WriteMachineHive(hive);
}

// The highest version decides alone. With the library only in the 4.6 folder the result is an
// empty path and not "notes4.6/NMAILMAN.DLL", so there is no step back to an older version. A
// trailing separator in the registry must not appear doubled in the answer.
std::vector<DetectionCase> LotusNotesCases() {
  const int notes = kLotusNotesSimpleMapi;
  return {
      {"HighestVersion", notes, [](const auto& env) { InstallLotusNotes(env, "5.0", ""); }, true,
       "notes5.0/NMAILMAN.DLL"},
      {"PathWithTrailingSeparator", notes,
       [](const auto& env) { InstallLotusNotes(env, "5.0", "/"); }, true, "notes5.0/NMAILMAN.DLL"},
      {"LibraryOnlyInOlderVersion", notes,
       [](const auto& env) { InstallLotusNotes(env, "4.6", ""); }, false, ""},
      {"NotInstalled", notes, [](const auto&) {}, false, ""},
  };
}

INSTANTIATE_TEST_SUITE_P(LotusNotes, Detection, ::testing::ValuesIn(LotusNotesCases()),
                         [](const auto& row) { return row.param.label; });

void InstallNetscape(const MailTestEnvironment& env, bool withLibrary) {
  // The CurrentVersion value is used whole as the name of the next key: "4.7 (nl)" leads to
  // "Netscape Navigator\4.7 (nl)\Main", blank and brackets included. A changed version must
  // therefore be changed in both blocks.
  env.WriteMachineHive(
      Block(HKLM + "SOFTWARE\\Netscape\\Netscape Navigator", {{"CurrentVersion", "4.7 (nl)"}}) +
      Block(HKLM + "SOFTWARE\\Netscape\\Netscape Navigator\\4.7 (nl)\\Main",
            {{"Install Directory", env.At("netscape")}}));
  // The Program folder is made even without the library, so "LibraryMissing" differs from
  // "Installed" in that one file. The class still gives the path it would use; without any keys
  // the path is empty.
  env.Dir().MakeDirs("netscape/Program");
  if (withLibrary) env.PlaceFile("netscape/Program/NSMAPI32.DLL", "");
}

// The rows name DetectionCase explicitly because Values deduces its types from the arguments and
// cannot do so from bare braces.
INSTANTIATE_TEST_SUITE_P(
    Netscape, Detection,
    ::testing::Values(DetectionCase{"Installed", kNetscapeCommunicatorSimpleMapi,
                                    [](const auto& env) { InstallNetscape(env, true); }, true,
                                    "netscape/Program/NSMAPI32.DLL"},
                      DetectionCase{"LibraryMissing", kNetscapeCommunicatorSimpleMapi,
                                    [](const auto& env) { InstallNetscape(env, false); }, false,
                                    "netscape/Program/NSMAPI32.DLL"},
                      DetectionCase{"NotInstalled", kNetscapeCommunicatorSimpleMapi,
                                    [](const auto&) {}, false, ""}),
    [](const auto& row) { return row.param.label; });

// ---- Outlook on Exchange ------------------------------------------------------------------

struct OutlookCase {
  std::string label;
  std::string machineKeys;
  std::string userKeys;
  // The three flags are checked against the same hives, so a row says not only which Outlook is
  // found but also that the others do not claim it.
  bool outlook97;
  bool outlook98Corporate;
  bool outlook2000Corporate;
};

void PrintTo(const OutlookCase& row, std::ostream* out) { *out << row.label; }

class OutlookOnExchange : public ::testing::TestWithParam<OutlookCase> {
 protected:
  MailTestEnvironment env_;
};

TEST_P(OutlookOnExchange, WhichOutlookIsInstalled) {
  // Exchange itself is installed for each row, so differences between the results come from the
  // Outlook keys alone.
  InstallExchange(env_, GetParam().machineKeys, GetParam().userKeys);
  EXPECT_EQ(VariantClass(kOutlook97SimpleMapi).IsAvailable(), GetParam().outlook97);
  EXPECT_EQ(VariantClass(kOutLook98CorporateSimpleMapi).IsAvailable(),
            GetParam().outlook98Corporate);
  EXPECT_EQ(VariantClass(kOutLook2KCorporateSimpleMapi).IsAvailable(),
            GetParam().outlook2000Corporate);
}

// These paths have no root and no leading separator, so the same text serves under both HKLM and
// HKCU.
const std::string kOutlook8 = "Software\\Microsoft\\Office\\8.0\\Outlook";
const std::string kOutlook9 = "Software\\Microsoft\\Office\\9.0\\Outlook";

// A user's Journal key under 8.0 gives Outlook 97, provided that no InstallRoot value stands in
// the machine hive. Add an OMI key in the machine hive or an OMI Account Manager key in the user
// hive and it becomes Outlook 98 instead. OMI without Journal gives nothing. Under 9.0 Journal and
// OMI together give Outlook 2000, and Journal alone gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, OutlookOnExchange,
    ::testing::Values(
        OutlookCase{"Outlook97", "", Block(HKCU + kOutlook8 + "\\Journal"), true, false, false},
        OutlookCase{"Outlook97WithInstallRoot",
                    Block(HKLM + kOutlook8, {{"InstallRoot", "/opt/office"}}),
                    Block(HKCU + kOutlook8 + "\\Journal"), false, false, false},
        OutlookCase{"Outlook98WithMachineOmi", Block(HKLM + kOutlook8 + "\\OMI"),
                    Block(HKCU + kOutlook8 + "\\Journal"), false, true, false},
        OutlookCase{"Outlook98WithUserOmi", "",
                    Block(HKCU + kOutlook8 + "\\Journal") +
                        Block(HKCU + kOutlook8 + "\\OMI Account Manager"),
                    false, true, false},
        OutlookCase{"OmiWithoutJournal", Block(HKLM + kOutlook8 + "\\OMI"),
                    Block(HKCU + kOutlook8 + "\\OMI Account Manager"), false, false, false},
        OutlookCase{"Outlook2000", Block(HKLM + kOutlook9 + "\\OMI"),
                    Block(HKCU + kOutlook9 + "\\Journal"), false, false, true},
        OutlookCase{"JournalOnlyOf2000", "", Block(HKCU + kOutlook9 + "\\Journal"), false, false,
                    false}),
    [](const auto& row) { return row.param.label; });

// A plain TEST does not derive from the fixture class of the same name, so it makes its own
// environment.
TEST(OutlookOnExchange, NothingWithoutExchange) {
  MailTestEnvironment env;
  env.PlaceSystemMapi();
  // This is the key that makes Outlook 97 available in the "Outlook97" row. Here the library is
  // present but the MAPI value is not, so the answer must stay false.
  env.WriteUserHive(Block(HKCU + kOutlook8 + "\\Journal"));
  EXPECT_FALSE(VariantClass(kOutlook97SimpleMapi).IsAvailable());
}

// ---- Answers kept for the process ---------------------------------------------------------

TEST(VariantCaches, FirstExchangeAnswerIsKept) {
  MailTestEnvironment env;
  env.PlaceSystemMapi();
  // This question is asked for its side effect as well: Outlook 97 depends on the Exchange answer,
  // and asking now fixes that answer at false before Exchange is installed.
  EXPECT_FALSE(VariantClass(kOutlook97SimpleMapi).IsAvailable());
  InstallExchange(env);
  // Still false although the hive now holds the MAPI value. The answer was first obtained through
  // Outlook 97, so it is shared between the classes and not kept by each one.
  EXPECT_FALSE(VariantClass(kExchangeSimpleMapi).IsAvailable());
  // Only after this call are the hives looked at again; a test that changes an installation after
  // the first question needs it.
  detail::ResetVariantCaches();
  EXPECT_TRUE(VariantClass(kExchangeSimpleMapi).IsAvailable());
}

TEST(VariantCaches, FoundLibrariesAreKept) {
  MailTestEnvironment env;
  InstallOutlookExpress(env, "mail/oe6.dll", "");
  InstallLotusNotes(env, "5.0", "");
  const std::string express = VariantClass(kOutLookExpressSimpleMapi).MapiDllPath();
  const std::string notes = VariantClass(kLotusNotesSimpleMapi).MapiDllPath();
  // With the machine hive emptied, a new search for Lotus Notes would give an empty path, as in
  // its "NotInstalled" row. Equality with the earlier answer therefore shows that the path was
  // kept.
  env.WriteMachineHive("");
  EXPECT_EQ(VariantClass(kOutLookExpressSimpleMapi).MapiDllPath(), express);
  EXPECT_EQ(VariantClass(kLotusNotesSimpleMapi).MapiDllPath(), notes);
}

// ---- The other answers --------------------------------------------------------------------

TEST(VariantAnswers, ProfilesCommandsAndAddresses) {
  MailTestEnvironment env;
  env.PlaceFile("notes5.0/notes", "");
  // The hives of several clients are set up together, so the answers below also show that each
  // class reads its own keys. No MAPI libraries are placed: these answers do not depend on the
  // client being available.
  env.WriteMachineHive(
      Block(HKLM + "SOFTWARE\\Lotus\\Notes\\5.0",
            {{"Path", env.At("notes5.0")}, {"Name", "notes"}}) +
      Block(HKLM + "SOFTWARE\\Netscape\\Netscape Navigator", {{"CurrentVersion", "4.7"}}) +
      Block(HKLM + "SOFTWARE\\Netscape\\Netscape Navigator\\4.7\\Main",
            {{"Install Directory", env.At("netscape")}}) +
      Block(HKLM + "SOFTWARE\\Netscape\\Netscape Navigator\\Users", {{"CurrentUser", "jan"}}));
  env.WriteUserHive(
      Block(HKCU + "Software\\Microsoft\\Outlook Express", {{"UserName", "Jan Jansen"}}) +
      Block(HKCU + "Software\\Microsoft\\Windows\\CurrentVersion\\Windows Messaging "
                   "Subsystem\\Profiles",
            {{"DefaultProfile", "MS Exchange Settings"}}));

  const TSimpleMapiClass& notes = VariantClass(kLotusNotesSimpleMapi);
  // The command is put together from the Path and Name values, followed by the argument MAIL:
  // folder "notes5.0" and name "notes" give "notes5.0/notes MAIL" under the scratch folder.
  EXPECT_EQ(notes.ProgramCommand(), env.At("notes5.0/notes") + " MAIL");
  // Lotus Notes gets the address with its type in front.
  EXPECT_EQ(notes.AdjustRecipientAddress("ontvangst@zebdal.example"),
            "SMTP:ontvangst@zebdal.example");

  const TSimpleMapiClass& netscape = VariantClass(kNetscapeCommunicatorSimpleMapi);
  // Nothing is placed in the netscape folder, so this command comes from the registry without a
  // test that the program exists.
  EXPECT_EQ(netscape.ProgramCommand(), env.At("netscape/Program/") + "netscape.exe -mail");
  EXPECT_EQ(netscape.DefaultProfileName(), "jan");

  EXPECT_EQ(VariantClass(kOutLookExpressSimpleMapi).DefaultProfileName(), "Jan Jansen");
  EXPECT_EQ(VariantClass(kExchangeSimpleMapi).DefaultProfileName(), "MS Exchange Settings");
  // Outlook 98 Internet Mail takes its profile from the same DefaultProfile value as Exchange.
  EXPECT_EQ(VariantClass(kOutlook98InternetMailOnlySimpleMapi).DefaultProfileName(),
            "MS Exchange Settings");
  // An empty string is the answer for a variant that has no default profile or no command to
  // offer.
  EXPECT_EQ(VariantClass(kMSInternetMailAndNewsSimpleMapi).DefaultProfileName(), "");
  EXPECT_EQ(VariantClass(kWindowsMessagingSimpleMapi).ProgramCommand(), "");
}

TEST(VariantAnswers, MessagingBranchAttachmentFileNameIsTheBareName) {
  MailTestEnvironment env;
  const std::string file = env.PlaceFile("attach/NAARZEB.TXT", "x");
  EXPECT_EQ(VariantClass(kExchangeSimpleMapi).AttachmentFileName(file), "NAARZEB.TXT");
  // The second file was never placed. The name is given only for a file that exists; otherwise it
  // is empty and not "GONE.TXT".
  EXPECT_EQ(VariantClass(kExchangeSimpleMapi).AttachmentFileName(env.At("attach/GONE.TXT")), "");
}

// ---- Eudora -------------------------------------------------------------------------------

// An Eudora installation: the program (a script that writes its arguments, one a line, to
// started.txt, complete once it appears), its
// MAPI library, a mail folder and a settings file.
class EudoraInstallation {
 public:
  explicit EudoraInstallation(const MailTestEnvironment& env) : env_(env) {
    // The script writes to started.tmp and then renames it, so a test that sees started.txt never
    // reads half of it. PATH is set inside the script so that `mv` is found whatever environment
    // the program is started with.
    program_ = env.PlaceFile("eudora/eudora",
                             "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$@\" > " +
                                 env.At("started.tmp") + " && mv " + env.At("started.tmp") + " " +
                                 env.At("started.txt") + "\n");
    // The program must be executable to be started; one of the tests below takes this right away
    // again.
    chmod(program_.c_str(), 0755);
    env.PlaceRecordingLibrary("eudora/eumapi32.dll");
    env.Dir().MakeDirs("mail");
  }

  void SetCommandLine(const std::string& commandLine) const {
    env_.WriteUserHive(
        Block(HKCU + "Software\\Qualcomm\\Eudora\\Commandline", {{"current", commandLine}}));
  }
  // The file can be placed anywhere in the scratch folder, while Settings() names only the one in
  // the mail folder. Cases use that difference to let the command line point to a file that is not
  // there.
  void WriteSettings(const std::string& relative, const std::string& text) const {
    env_.PlaceFile(relative, text);
  }
  const std::string& Program() const { return program_; }
  std::string MailFolder() const { return env_.At("mail"); }
  std::string Settings() const { return env_.At("mail/eudora.ini"); }
  bool Started() const { return os::FileExists(env_.At("started.txt")); }

 private:
  // Held by reference, so the environment must outlive this object. The fixtures ensure that by
  // declaring env_ before eudora_.
  const MailTestEnvironment& env_;
  std::string program_;
};

// The settings with which Eudora counts as available; setting WarnDefaultMailto to 1 is enough to
// make it unavailable.
const std::string kSettingsOff = "[Settings]\r\nWarnDefaultMailto=0\r\nMAPIUseNever=0\r\n";

struct EudoraCase {
  std::string label;
  std::function<void(const EudoraInstallation&)> setUp;
  bool available;
};

void PrintTo(const EudoraCase& row, std::ostream* out) { *out << row.label; }

class EudoraDetection : public ::testing::TestWithParam<EudoraCase> {
 protected:
  // Members are constructed in the order of declaration, and eudora_ places files through env_ in
  // its constructor, so these two lines must not change places.
  MailTestEnvironment env_;
  EudoraInstallation eudora_{env_};
};

TEST_P(EudoraDetection, Availability) {
  GetParam().setUp(eudora_);
  EXPECT_EQ(EudoraSimpleMapiClass().IsAvailable(), GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, EudoraDetection,
    ::testing::Values(
        EudoraCase{"SettingsSwitchedOff",
                   [](const auto& eudora) {
                     eudora.WriteSettings("mail/eudora.ini", kSettingsOff);
                     // The command line has three parts separated by blanks: program, mail folder
                     // and settings file. The cases that follow leave out or alter one part, or
                     // change where the settings are.
                     eudora.SetCommandLine(eudora.Program() + " " + eudora.MailFolder() + " " +
                                           eudora.Settings());
                   },
                   true},
        EudoraCase{"ExecutableOnly",
                   [](const auto& eudora) {
                     eudora.WriteSettings("mail/eudora.ini", kSettingsOff);
                     // The settings file exists, but without the other two items the command line
                     // does not lead to it, so the answer is false.
                     eudora.SetCommandLine(eudora.Program());
                   },
                   false},
        EudoraCase{"NoSettingsItem",
                   [](const auto& eudora) {
                     eudora.WriteSettings("mail/eudora.ini", kSettingsOff);
                     // A mail folder alone is not enough either, even though eudora.ini lies in
                     // it: the settings file has to be named.
                     eudora.SetCommandLine(eudora.Program() + " " + eudora.MailFolder());
                   },
                   false},
        EudoraCase{"NoSettingsSection",
                   [](const auto& eudora) {
                     // The file is found and readable as settings, but it has no [Settings]
                     // section; absent switches do not count as switched off.
                     eudora.WriteSettings("mail/eudora.ini", "[Personalities]\r\nName=Jan\r\n");
                     eudora.SetCommandLine(eudora.Program() + " " + eudora.MailFolder() + " " +
                                           eudora.Settings());
                   },
                   false},
        EudoraCase{"DefaultMailtoWarningOn",
                   [](const auto& eudora) {
                     eudora.WriteSettings(
                         "mail/eudora.ini",
                         "[Settings]\r\nWarnDefaultMailto=1\r\nMAPIUseNever=0\r\n");
                     eudora.SetCommandLine(eudora.Program() + " " + eudora.MailFolder() + " " +
                                           eudora.Settings());
                   },
                   false},
        EudoraCase{"SettingsBesideTheProgram",
                   [](const auto& eudora) {
                     // The command line still names mail/eudora.ini, which does not exist in this
                     // case. The file of that name in the program's folder is used instead.
                     eudora.WriteSettings("eudora/eudora.ini", kSettingsOff);
                     eudora.SetCommandLine(eudora.Program() + " " + eudora.MailFolder() + " " +
                                           eudora.Settings());
                   },
                   true},
        EudoraCase{"SettingsInTheWindowsDirectory",
                   [](const auto& eudora) {
                     // Here the named file is missing as well, and there is none beside the
                     // program; "state/sekuvo" serves as the Windows directory and is searched
                     // too.
                     eudora.WriteSettings("state/sekuvo/eudora.ini", kSettingsOff);
                     eudora.SetCommandLine(eudora.Program() + " " + eudora.MailFolder() + " " +
                                           eudora.Settings());
                   },
                   true},
        EudoraCase{"ProgramMissing",
                   [](const auto& eudora) {
                     eudora.WriteSettings("mail/eudora.ini", kSettingsOff);
                     // The suffix makes the name of a program that does not exist. Folder and
                     // settings are in order, so the missing program alone decides the result.
                     eudora.SetCommandLine(eudora.Program() + "-gone " + eudora.MailFolder() + " " +
                                           eudora.Settings());
                   },
                   false},
        EudoraCase{"NotInstalled", [](const auto&) {}, false}),
    [](const auto& row) { return row.param.label; });

class EudoraStart : public ::testing::Test {
 protected:
  // The members are ready before this body runs, although they are declared further down. The
  // tests of this fixture thus begin with an available Eudora and change only the startup
  // behaviour.
  EudoraStart() {
    eudora_.WriteSettings("mail/eudora.ini", kSettingsOff);
    eudora_.SetCommandLine(eudora_.Program() + " " + eudora_.MailFolder() + " " +
                           eudora_.Settings());
  }
  // A case that does not wait for the started program ends it, so that it writes nothing into
  // the scratch folder while that is being removed: the script and the commands it started
  // (its `mv` names only files of the folder), marked by the folder.
  ~EudoraStart() override { test::EndProcessesMarkedBy(env_.Dir().Path() + "/"); }
  // The destructor body runs before the members are destroyed, so started programs are ended while
  // the scratch folder still exists.
  MailTestEnvironment env_;
  EudoraInstallation eudora_{env_};
};

TEST_F(EudoraStart, AnswersFromTheCommandLine) {
  EXPECT_EQ(EudoraSimpleMapiClass().MapiDllPath(), env_.At("eudora/eumapi32.dll"));
  // The profile name is the rest of the command line after the program, with its leading blank.
  // Program and profile name joined therefore give exactly the ProgramCommand expected next.
  EXPECT_EQ(EudoraSimpleMapiClass().DefaultProfileName(),
            " " + eudora_.MailFolder() + " " + eudora_.Settings());
  EXPECT_EQ(EudoraSimpleMapiClass().ProgramCommand(),
            eudora_.Program() + " " + eudora_.MailFolder() + " " + eudora_.Settings());
  const std::string file = env_.PlaceFile("attach/NAARZEB.TXT", "x");
  EXPECT_EQ(EudoraSimpleMapiClass().AttachmentPathName(file), file);
  EXPECT_EQ(EudoraSimpleMapiClass().AttachmentFileName(file), "NAARZEB.TXT");
  EXPECT_EQ(EudoraSimpleMapiClass().AttachmentFileName(env_.At("attach/GONE.TXT")), "");
}

TEST_F(EudoraStart, RunningEudoraIsNotStartedAgain) {
  // The function stands in for the check on Eudora's main window. It is true from the first call,
  // so Create must load the library without starting the program.
  detail::OverrideEudoraStartup([] { return true; }, 0, 0);
  auto mapi = EudoraSimpleMapiClass().Create(kSendMailProcs);
  EXPECT_NE(mapi->GetProc(TMapiProc::MAPISendMail), nullptr);
  EXPECT_FALSE(eudora_.Started());
}

// The program gets its arguments as they stand on the command line, without a shell, and its
// main window is waited for.
TEST_F(EudoraStart, StartsEudoraAndWaitsForItsWindow) {
  // The script's own output file plays the part of the window: absent at first, so the program is
  // started, and present once the script has done its rename. Create can therefore return only
  // after the arguments are on disk.
  detail::OverrideEudoraStartup([this] { return eudora_.Started(); }, 20000, 0);
  auto mapi = EudoraSimpleMapiClass().Create(kSendMailProcs);
  // An ASSERT, because the next line reads the file and has nothing to compare if it is not there.
  ASSERT_TRUE(eudora_.Started());
  // The script writes only its arguments, so the program name is not in the file. Two lines show
  // that the command line was split into exactly two arguments, the mail folder and the settings
  // file.
  EXPECT_EQ(env_.Dir().ReadFile("started.txt"),
            eudora_.MailFolder() + "\n" + eudora_.Settings() + "\n");
}

TEST_F(EudoraStart, MainWindowThatNeverAppearsFails) {
  // The program itself can start here, but the window check never succeeds, so the exception comes
  // from the wait. The script may still be running when the test ends, which is why the fixture's
  // destructor ends it.
  detail::OverrideEudoraStartup([] { return false; }, 0, 0);
  EXPECT_THROW(EudoraSimpleMapiClass().Create(kSendMailProcs), ESimpleMapiError);
}

TEST_F(EudoraStart, ProgramThatCannotStartFailsWithItsCode) {
  // The check must say that Eudora is not running, or Create would never try to start it.
  detail::OverrideEudoraStartup([] { return false; }, 0, 0);
  // Without any execute right the system refuses to start the file. The file still exists, so the
  // failure occurs at the start and not in the search for the program.
  chmod(eudora_.Program().c_str(), 0644);
  try {
    EudoraSimpleMapiClass().Create(kSendMailProcs);
    // Reached only if Create returns normally; without this line such a return would let the test
    // pass.
    FAIL() << "no exception";
  } catch (const ESimpleMapiError& error) {
    // The window that never appears also raises ESimpleMapiError. Comparing the code shows that
    // this one carries the system's reason for the failed start.
    EXPECT_EQ(error.ErrorCode(), static_cast<int32_t>(os::kErrorAccessDenied));
  }
}

}  // namespace
}  // namespace sekuvo
