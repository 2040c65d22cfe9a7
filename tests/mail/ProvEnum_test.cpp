/*
 * Checks how a list of Simple MAPI mail providers is built from a machine's registry hives and
 * library files. The tests write files and hives into a MailTestEnvironment first and then
 * construct TSimpleMapiProviders, whose contents are compared with what that machine should yield.
 * A table of machines covers merging, folding, sorting and the choice of the default by reducing
 * the list to plain entries. The later tests use the log to see which detected classes a
 * registered client suppresses, and they follow a provider as it loads its library, keeps the
 * instance and leaves the list.
 */
#include "mail/ProvEnum.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "mail/MapiVariants.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "tests/mail/support/HiveText.h"
#include "tests/mail/support/MailTestEnvironment.h"

namespace sekuvo {
namespace {

using test::Block;
using test::ClientsHive;
using test::MailTestEnvironment;

// Name that an entry carries once the system-library entries are folded. Without a fold the
// detected entry keeps another name, as the OwnLibraryAsDefaultIsNeverFolded row shows.
const std::string kSystemClient = "Standaard e-mailprogramma";

// The part of a provider that the tables compare. The defaulted equality lets whole vectors be
// compared, so the order of the entries counts as well as their content.
struct Entry {
  std::string name;
  bool selfDetected;
  std::string command;

  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Entry;
// without it a mismatch would be printed as raw bytes.
void PrintTo(const Entry& entry, std::ostream* out) {
  *out << "{" << entry.name << (entry.selfDetected ? ", detected" : ", registered") << ", \""
       << entry.command << "\"}";
}

// Also checks on the way that the list's name and the report name agree with the provider's own
// name. These checks are non-fatal, so the vector is complete even when one of them fails.
std::vector<Entry> EntriesOf(const TSimpleMapiProviders& providers) {
  std::vector<Entry> entries;
  for (int i = 0; i < providers.Count(); ++i) {
    const TSimpleMapiProvider& provider = providers.Providers(i);
    EXPECT_EQ(providers.Names(i), provider.ProviderName());
    EXPECT_EQ(provider.ReportName(), provider.ProviderName());
    entries.push_back(
        {provider.ProviderName(), provider.SelfDetected(), provider.ProviderCommand()});
  }
  return entries;
}

// ---- Merging, folding and sorting ---------------------------------------------------------

struct ListCase {
  // Becomes the last part of the test name, so it must be unique in the table and hold no spaces
  // or punctuation.
  std::string label;
  // Sets up the machine; returns the machine hive's blocks.
  std::function<std::string(const MailTestEnvironment&, const std::string& ownLibrary)> install;
  std::vector<Entry> entries;
  // Position in entries, or -1 when the machine has no default.
  int defaultIndex;
};

void PrintTo(const ListCase& row, std::ostream* out) { *out << row.label; }

class ProviderList : public ::testing::TestWithParam<ListCase> {
 protected:
  MailTestEnvironment env_;
};

TEST_P(ProviderList, Entries) {
  // Placed before install runs, because its path goes into the hive text. It is there for every
  // row, so FreshMachine and NoMailProgram also show that an unregistered library in lib/ gives no
  // entry.
  const std::string ownLibrary = env_.PlaceRecordingLibrary("lib/RECMAPI.DLL");
  env_.WriteMachineHive(GetParam().install(env_, ownLibrary));
  const TSimpleMapiProviders providers;
  EXPECT_EQ(EntriesOf(providers), GetParam().entries);
  EXPECT_EQ(providers.DefaultIndex(), GetParam().defaultIndex);
}

std::vector<ListCase> ListCases() {
  return {
      // The desktop's library alone: Windows Messaging is found twice and folded into one.
      {"FreshMachine",
       [](const auto& env, const auto&) {
         env.PlaceSystemMapi();
         return std::string();
       },
       {{kSystemClient, true, ""}},
       0},
      {"NoMailProgram", [](const auto&, const auto&) { return std::string(); }, {}, -1},
      // r = 0, d = 1: nothing to fold; the registered default stays the default.
      {"OwnLibraryAsDefaultIsNeverFolded",
       [](const auto& env, const auto& own) {
         env.PlaceSystemMapi();
         // The default names a client with a library of its own, so the system entry stays beside
         // it under its unfolded name.
         return ClientsHive("Recorder", {{"Recorder", own, "recorder --compose"}});
       },
       {{"Recorder", false, "recorder --compose"}, {"Standaard Mail-programma", true, ""}},
       0},
      // r = 0, d = 2: the two Windows Messaging entries fold into the default.
      {"OwnLibraryWithoutDefault",
       [](const auto& env, const auto& own) {
         env.PlaceSystemMapi();
         // No default is registered, yet index 1 is expected: the folded system entry takes that
         // role.
         return ClientsHive("", {{"Recorder", own, ""}});
       },
       {{"Recorder", false, ""}, {kSystemClient, true, ""}},
       1},
      // r = 1: the one registered client that uses the system's library wins the fold.
      {"OneRegisteredSystemClient",
       [](const auto& env, const auto&) {
         env.PlaceSystemMapi();
         // An empty library path stands for a client on the system's library. The fold takes the
         // shared name but keeps this client's command and its registered state.
         return ClientsHive("", {{"Outlook Express", "", "msimn /mailurl"}});
       },
       {{kSystemClient, false, "msimn /mailurl"}},
       0},
      // r = 2: no registered client wins by itself; the last one taken out does.
      {"TwoRegisteredSystemClients",
       [](const auto& env, const auto&) {
         env.PlaceSystemMapi();
         // Being the registered default does not help Alpha here: the surviving entry is a
         // detected one with an empty command, and neither "alpha" nor "beta" remains.
         return ClientsHive("Alpha", {{"Alpha", "", "alpha"}, {"Beta", "", "beta"}});
       },
       {{kSystemClient, true, ""}},
       0},
      // r = 2 with a name that says OUTLOOK in capitals: that one wins.
      {"TwoRegisteredWithOutlookInCapitals",
       [](const auto& env, const auto&) {
         env.PlaceSystemMapi();
         // The hive names Beta as the default, but the surviving command is "outlook", so the name
         // outweighs the default in the fold.
         return ClientsHive("Beta", {{"OUTLOOK MAIL", "", "outlook"}, {"Beta", "", "beta"}});
       },
       {{kSystemClient, false, "outlook"}},
       0},
      {"MissingLibraryIsLeftOut",
       [](const auto& env, const auto& own) {
         // The path for Gone is never created, and no system library is placed either, so nothing
         // can take the role of default.
         return ClientsHive("", {{"Recorder", own, ""}, {"Gone", env.At("lib/GONE.DLL"), ""}});
       },
       {{"Recorder", false, ""}},
       -1},
      {"DefaultByNameWithoutCase",
       [](const auto&, const auto& own) {
         // Two clients share one library and both stay, so a shared library alone does not cause
         // folding. "zeta" matches "Zeta", which sorts to index 1.
         return ClientsHive("zeta", {{"Recorder", own, ""}, {"Zeta", own, ""}});
       },
       {{"Recorder", false, ""}, {"Zeta", false, ""}},
       1},
      {"SortedWithoutCase",
       [](const auto&, const auto& own) {
         // A sort by byte value would give Alpha, Gamma, alpha2, beta, since capitals come before
         // small letters. Ignoring case puts Gamma last and alpha2 directly after Alpha.
         return ClientsHive(
             "", {{"beta", own, ""}, {"Gamma", own, ""}, {"alpha2", own, ""}, {"Alpha", own, ""}});
       },
       {{"Alpha", false, ""}, {"alpha2", false, ""}, {"beta", false, ""}, {"Gamma", false, ""}},
       -1},
  };
}

INSTANTIATE_TEST_SUITE_P(Machines, ProviderList, ::testing::ValuesIn(ListCases()),
                         [](const auto& row) { return row.param.label; });

// ---- Registered clients hide the classes that stand for them ------------------------------

// Eudora with its own MAPI library, detected from its command line, which is returned.
std::string InstallEudora(const MailTestEnvironment& env) {
  const std::string program = env.PlaceFile("eudora/eudora", "#!/bin/sh\n");
  chmod(program.c_str(), 0755);
  env.PlaceRecordingLibrary("eudora/eumapi32.dll");
  const std::string settings =
      env.PlaceFile("mail/eudora.ini", "[Settings]\r\nWarnDefaultMailto=0\r\nMAPIUseNever=0\r\n");
  const std::string commandLine = program + " " + env.At("mail") + " " + settings;
  // The detection data goes into the user hive, so a later WriteMachineHive can register a client
  // without replacing it.
  env.WriteUserHive(Block("HKEY_CURRENT_USER\\Software\\Qualcomm\\Eudora\\Commandline",
                          {{"current", commandLine}}));
  return commandLine;
}

TEST(RegisteredEudora, HidesTheDetectedOne) {
  MailTestEnvironment env;
  const std::string commandLine = InstallEudora(env);
  {
    const TSimpleMapiProviders providers;
    EXPECT_EQ(EntriesOf(providers),
              (std::vector<Entry>{{"Qualcomm Eudora (met MAPI Server)", true, commandLine}}));
    EXPECT_EQ(providers.Providers(0).ProviderDllPath(), env.At("eudora/eumapi32.dll"));
  }
  // Registers the very library that was detected above. The remaining entry has an empty command,
  // so the detected command line is not carried over to the registered client.
  env.WriteMachineHive(ClientsHive("", {{"Eudora", env.At("eudora/eumapi32.dll"), ""}}));
  const TSimpleMapiProviders providers;
  EXPECT_EQ(EntriesOf(providers), (std::vector<Entry>{{"Eudora", false, ""}}));
}

// Exchange with Outlook 98 for corporate mail and Banyan Vines on it, all on the system's
// library.
std::string OutlookOnExchangeHive(const MailTestEnvironment& env) {
  // Places the files and the user hive itself but returns the machine blocks unwritten, so that a
  // caller can append client blocks before writing the machine hive in one go.
  env.PlaceSystemMapi();
  env.PlaceFile("system/VNSMAI32.DLL", "");
  env.WriteUserHive(Block("HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\8.0\\Outlook\\Journal"));
  return Block("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows Messaging SubSystem",
               {{"MAPI", "1"}}) +
         Block("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Office\\8.0\\Outlook\\OMI");
}

// Looked up in the log because the list cannot show these classes: they use the system's library
// and are folded into one entry.
const std::vector<std::string> kOutlookNames = {
    "SelfDetected Microsoft Outlook 98 Zakelijk (Corporate) has DLL",
    "SelfDetected Banyan Vines Intelligent Messaging (MAPI) has DLL",
};

TEST(RegisteredOutlook, HidesEveryOutlookClass) {
  MailTestEnvironment env;
  const std::string hive = OutlookOnExchangeHive(env);
  env.WriteMachineHive(hive);
  { const TSimpleMapiProviders providers; }
  for (const std::string& line : kOutlookNames) {
    EXPECT_NE(env.LogText().find(line), std::string::npos) << line;
  }

  // Registered, Outlook also brings its Internet Mail library, which would be detected too.
  const std::string outlook = env.PlaceFixture("mail/omi5.dll", "office/OMI5.DLL");
  env.WriteMachineHive(hive + ClientsHive("", {{"Microsoft Outlook", outlook, ""}}));
  // Guards the check on the Internet Mail class below: if it were not available, its absence from
  // the log would say nothing about hiding.
  ASSERT_TRUE(VariantClass(kOutlook98InternetMailOnlySimpleMapi).IsAvailable());
  // The first list already logged the names searched for below, so only the text added after this
  // point may be examined.
  const size_t logBefore = env.LogText().size();
  const TSimpleMapiProviders providers;
  const std::string log = env.LogText().substr(logBefore);
  for (const std::string& line : kOutlookNames) {
    EXPECT_EQ(log.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.find("SelfDetected Microsoft Outlook 98 Internet Mail"), std::string::npos);
  // Counterpart to the negative checks: detection still ran and still logged its finds, and a
  // class that is not Outlook's stays visible.
  EXPECT_NE(log.find("SelfDetected Microsoft Exchange Postvak IN (Inbox) has DLL"),
            std::string::npos);
  EXPECT_EQ(EntriesOf(providers),
            (std::vector<Entry>{{"Microsoft Outlook", false, ""}, {kSystemClient, true, ""}}));
}

// ---- The instances of the providers -------------------------------------------------------

TEST(ProviderMapi, RegisteredClientLoadsItsLibrary) {
  MailTestEnvironment env;
  const std::string library = env.PlaceRecordingLibrary("lib/RECMAPI.DLL");
  env.WriteMachineHive(ClientsHive("", {{"Recorder", library, ""}}));
  TSimpleMapiProviders providers;
  TSimpleMapiProvider& provider = providers.Providers(0);
  EXPECT_EQ(provider.ProviderDllPath(), library);
  // A registered client is tied to a library path and not to a variant class, so there is none to
  // report.
  EXPECT_EQ(provider.VariantClass(), nullptr);
  TCustomSimpleMapi* mapi = provider.GetMapi();
  ASSERT_NE(mapi, nullptr);
  // The second call must return the same pointer, so the instance is kept and not created per
  // call.
  EXPECT_EQ(provider.GetMapi(), mapi);
  MapiMessage message{};
  mapi->SendMail(message, 0);
  EXPECT_EQ(env.Records().size(), 1u);
}

TEST(ProviderMapi, DetectedClassCreatesTheInstance) {
  MailTestEnvironment env;
  env.PlaceSystemMapi();
  TSimpleMapiProviders providers;
  TSimpleMapiProvider& provider = providers.Providers(0);
  // Compares addresses: the provider must refer to the same class object that the lookup returns.
  EXPECT_EQ(provider.VariantClass(), &VariantClass(kWindowsMessagingSimpleMapi));
  EXPECT_TRUE(provider.ProviderUsesSystemMapi());
  EXPECT_EQ(provider.ProviderDllPath(), env.At("system/MAPI32.DLL"));
  ASSERT_NE(provider.GetMapi(), nullptr);
}

TEST(ProviderMapi, FailedCreationKeepsNoInstance) {
  MailTestEnvironment env;
  const std::string library = env.PlaceRecordingLibrary("lib/RECMAPI.DLL");
  env.WriteMachineHive(ClientsHive("", {{"Recorder", library, ""}}));
  TSimpleMapiProviders providers;
  // The library has to exist while the list is built, since a client with a missing library is
  // left out and Providers(0) would not be there.
  ASSERT_TRUE(os::DeleteFile(library));
  // The second attempt shows that nothing was kept: a stored instance would be returned without an
  // exception.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      providers.Providers(0).GetMapi();
      ADD_FAILURE() << "no exception";
    } catch (const ESimpleMapiError& error) {
      EXPECT_EQ(error.ErrorCode(), static_cast<int32_t>(os::kErrorModNotFound));
    }
  }
}

TEST(ProviderList, TakenProviderOutlivesTheList) {
  MailTestEnvironment env;
  const std::string library = env.PlaceRecordingLibrary("lib/RECMAPI.DLL");
  env.WriteMachineHive(ClientsHive("Beta", {{"Alpha", library, ""}, {"Beta", library, ""}}));
  std::unique_ptr<TSimpleMapiProvider> taken;
  {
    TSimpleMapiProviders providers;
    ASSERT_EQ(providers.DefaultIndex(), 1);
    // Ownership moves to the caller. Beta was the default at index 1, so taking it leaves one
    // provider and a default index of -1, and the provider must still load its library after the
    // list is gone.
    taken = providers.TakeProvider(providers.IndexOf("BETA"));
    EXPECT_EQ(providers.Count(), 1);
    EXPECT_EQ(providers.DefaultIndex(), -1);
  }
  EXPECT_EQ(taken->ProviderName(), "Beta");
  EXPECT_NE(taken->GetMapi(), nullptr);
}

// On a POSIX desktop the system's entry has a name of its own; the Windows name that earlier
// versions saved as the chosen mail program still finds it.
TEST(ProviderList, TheSystemEntryAnswersToItsWindowsName) {
  MailTestEnvironment env;
  env.PlaceSystemMapi();
  const TSimpleMapiProviders providers;
  ASSERT_EQ(providers.Count(), 1);
  EXPECT_EQ(providers.Names(0), "Standaard e-mailprogramma");
  // The old name is matched without regard to case, while the similar name on the next line is not
  // accepted.
  EXPECT_EQ(providers.IndexOf("standaard windows e-mailclient"), 0);
  EXPECT_EQ(providers.IndexOf("Standaard Windows Messaging"), -1);
}

}  // namespace
}  // namespace sekuvo
