/*
 * Runs the registered settings class against registry hives that belong to one test and checks
 * both ends of it: what the accessors return and what the registry then holds. Values go in
 * through the setters or as REGEDIT4 text, and come out through the getters or through Stored,
 * which asks the os layer directly. The version text and the one-time set-up outlive a settings
 * object, so the fixture resets them around each test. Tests that need prepared hive text write it
 * first and construct TRegisteredSettings afterwards.
 */
#include "platform/SKVReg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "os/Errors.h"
#include "os/Files.h"
#include "tests/support/RegistryTesting.h"

namespace sekuvo {
namespace {

constexpr const char* kVersionKey = "\\Software\\Zebhuis\\Sekuvo\\1.0";
constexpr const char* kPreferencesKey = "\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences";

// Every test starts as a fresh process would: no settings object made yet, the program's own
// version, and empty hives of its own.
class TRegisteredSettingsTest : public ::testing::Test {
 protected:
  TRegisteredSettingsTest() { detail::ResetSettingsVersion(""); }
  // Needed after the test too: one test leaves version 1.1 set, and that state outlives the
  // fixture object.
  ~TRegisteredSettingsTest() override { detail::ResetSettingsVersion(""); }

  // The key constant starts with a backslash, so it joins the root name to one section header that
  // the closing bracket ends. `values` holds lines separated by CR LF; the last line end is added
  // here.
  void WritePreferences(const std::string& values) const {
    hives_.WriteUserHive(std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER") + kPreferencesKey +
                         "]\r\n" + values + "\r\n");
  }

  // A value as the registry holds it, read past the settings class.
  static os::RegistryValue Stored(const std::string& key, const std::string& name) {
    os::RegistryValue value;
    // The query takes a path relative to the hive, so the leading backslash of the key constants
    // is cut off.
    if (os::RegistryQueryValue(os::RegistryHive::kCurrentUser, key.substr(1), name, value) !=
        os::kErrorSuccess) {
      // A type that no expected value here has, so a missing value fails the comparison instead of
      // passing for an empty one.
      value.type = 0xFFFFFFFF;
    }
    return value;
  }

  test::TestHome hives_;
};

// The terminating null is part of the stored data: Sz("") is one zero byte, not a value without
// data.
os::RegistryValue Sz(const std::string& text) { return {os::kRegSz, text + '\0'}; }

TEST_F(TRegisteredSettingsTest, FirstSettingsObjectCreatesTheVersionKeyAtOnce) {
  TRegisteredSettings settings;
  EXPECT_EQ(TRegisteredSettings::VersionText(), "1.0");  // this build's product version
  EXPECT_TRUE(settings.SettingsKeyExists());
  EXPECT_EQ(Stored(kVersionKey, "LastExePath"), Sz(os::ProgramFileName()));
  // This read has to come before the KeyExists check below, which would otherwise say nothing
  // about reading.
  EXPECT_FALSE(settings.Remember());
  // Reading creates nothing.
  TRegistry registry;
  EXPECT_FALSE(registry.KeyExists(kPreferencesKey));
}

TEST_F(TRegisteredSettingsTest, InitialisationRunsOncePerProcess) {
  { TRegisteredSettings first; }
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kVersionKey, false));
  // A marker in place of the path the first object wrote. If the second constructor ran the
  // initialisation again, the program file name would be back.
  registry.WriteString("LastExePath", "elsewhere");
  TRegisteredSettings second;
  EXPECT_EQ(Stored(kVersionKey, "LastExePath"), Sz("elsewhere"));
}

// One row serves three tests: defaults, writing and reading back, and the hive that cannot be
// created. Numbers and booleans are turned into text so that one string comparison fits every row.
struct Preference {
  const char* name;
  std::function<std::string(TRegisteredSettings&)> read;  // the accessor's value as text
  std::function<void(TRegisteredSettings&)> write;        // writes a non-default value
  std::string readDefault;
  std::string written;
  os::RegistryValue stored;  // how the written value is kept
};

const std::vector<Preference>& Preferences() {
  static const std::vector<Preference> preferences = {
      {"EMailProvider", [](TRegisteredSettings& s) { return s.EMailProvider(); },
       [](TRegisteredSettings& s) { s.SetEMailProvider("Zeta Mail"); }, "", "Zeta Mail",
       Sz("Zeta Mail")},
      {"Remember", [](TRegisteredSettings& s) { return std::to_string(s.Remember()); },
       [](TRegisteredSettings& s) { s.SetRemember(true); }, "0", "1", os::MakeDwordValue(1)},
      {"ConnectNetwork", [](TRegisteredSettings& s) { return std::to_string(s.ConnectNetwork()); },
       [](TRegisteredSettings& s) { s.SetConnectNetwork(true); }, "0", "1", os::MakeDwordValue(1)},
      {"ShowUI", [](TRegisteredSettings& s) { return std::to_string(s.ShowUI()); },
       [](TRegisteredSettings& s) { s.SetShowUI(true); }, "0", "1", os::MakeDwordValue(1)},
      {"DoManual", [](TRegisteredSettings& s) { return std::to_string(s.DoManual()); },
       [](TRegisteredSettings& s) { s.SetDoManual(true); }, "0", "1", os::MakeDwordValue(1)},
      {"AddressHandling",
       [](TRegisteredSettings& s) { return std::to_string(s.AddressHandling()); },
       [](TRegisteredSettings& s) { s.SetAddressHandling(2); }, "0", "2", os::MakeDwordValue(2)},
      {"RespondentID", [](TRegisteredSettings& s) { return s.RespondentID(); },
       [](TRegisteredSettings& s) { s.SetRespondentID("K-123 \"x\""); }, "", "K-123 \"x\"",
       Sz("K-123 \"x\"")},
  };
  return preferences;
}

TEST_F(TRegisteredSettingsTest, EmptyHiveReadsTheDefaults) {
  TRegisteredSettings settings;
  for (const Preference& p : Preferences()) EXPECT_EQ(p.read(settings), p.readDefault) << p.name;
}

TEST_F(TRegisteredSettingsTest, WrittenPreferencesReadBackAndAreStoredTyped) {
  for (const Preference& p : Preferences()) {
    SCOPED_TRACE(p.name);
    {
      // The writer is gone before the reader is made, so the value must have come through the
      // registry and not from a member of the same object.
      TRegisteredSettings writer;
      p.write(writer);
    }
    TRegisteredSettings settings;
    EXPECT_EQ(p.read(settings), p.written);
    EXPECT_EQ(Stored(kPreferencesKey, p.name), p.stored);
  }
}

// No conversion is attempted: the text "2" does not become 2. The hex(4) value does have the DWORD
// type but only one byte of data, so the length counts as well as the type.
TEST_F(TRegisteredSettingsTest, ValuesOfAnotherTypeReadAsTheDefault) {
  WritePreferences(
      "\"Remember\"=\"1\"\r\n"  // a boolean stored as text
      "\"ShowUI\"=hex:01,00,00,00\r\n"
      "\"DoManual\"=hex(4):01\r\n"
      "\"AddressHandling\"=\"2\"\r\n"
      "\"RespondentID\"=dword:00000007\r\n");
  TRegisteredSettings settings;
  EXPECT_FALSE(settings.Remember());
  EXPECT_FALSE(settings.ShowUI());
  EXPECT_FALSE(settings.DoManual());
  EXPECT_EQ(settings.AddressHandling(), 0);
  EXPECT_EQ(settings.RespondentID(), "");
}

TEST_F(TRegisteredSettingsTest, RememberWithoutAddressHandlingReadsZero) {
  WritePreferences("\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000000\r\n");
  TRegisteredSettings settings;
  EXPECT_TRUE(settings.Remember());
  EXPECT_EQ(settings.AddressHandling(), 0);
}

TEST_F(TRegisteredSettingsTest, ExpandableTextReadsUnexpanded) {
  // hex(2) marks the expandable string type. The getter accepts it like plain text but puts no
  // environment variable in its place.
  WritePreferences("\"EMailProvider\"=hex(2):25,48,4f,4d,45,25,00\r\n");
  EXPECT_EQ(TRegisteredSettings().EMailProvider(), "%HOME%");
}

TEST_F(TRegisteredSettingsTest, WriteOnlyValuesGoToThePreferences) {
  TRegisteredSettings settings;
  settings.SetRawRecipient("ontvangst@zebdal.example");
  settings.SetResolvedName("");
  settings.SetResolvedAddress("");
  EXPECT_EQ(Stored(kPreferencesKey, "RawRecipient"), Sz("ontvangst@zebdal.example"));
  // An empty text must still be written as a value; a skipped write would show as the failure type
  // of Stored.
  EXPECT_EQ(Stored(kPreferencesKey, "ResolvedName"), Sz(""));
  EXPECT_EQ(Stored(kPreferencesKey, "ResolvedAddress"), Sz(""));
}

TEST_F(TRegisteredSettingsTest, NewProductVersionUsesANewEmptyKey) {
  WritePreferences("\"Remember\"=dword:00000001\r\n\"RespondentID\"=\"K-1\"\r\n");
  // Comes after the 1.0 values are written and before the first settings object, which then works
  // under a key ending in 1.1. Nothing is carried over from the older key.
  detail::ResetSettingsVersion("1.1");
  TRegisteredSettings settings;
  EXPECT_TRUE(settings.SettingsKeyExists());
  EXPECT_FALSE(settings.Remember());
  EXPECT_EQ(settings.RespondentID(), "");
  EXPECT_EQ(Stored("\\Software\\Zebhuis\\Sekuvo\\1.1", "LastExePath"), Sz(os::ProgramFileName()));
  EXPECT_EQ(Stored(kPreferencesKey, "RespondentID"), Sz("K-1"));  // the old key is left alone
}

TEST_F(TRegisteredSettingsTest, HiveThatCannotBeCreatedLosesWritesSilently) {
  hives_.Dir().WriteFile("plain-file", "x");
  // A path below an ordinary file can be neither opened nor created, whatever rights the test runs
  // with.
  test::ScopedEnv user("SEKUVO_USER_HIVE", hives_.Dir().At("plain-file/user.reg"));
  TRegisteredSettings settings;
  EXPECT_FALSE(settings.SettingsKeyExists());
  for (const Preference& p : Preferences()) {
    SCOPED_TRACE(p.name);
    p.write(settings);
    // The default comes back even from the object that did the write, so a lost value is not kept
    // in memory either.
    EXPECT_EQ(p.read(settings), p.readDefault);
  }
}

}  // namespace
}  // namespace sekuvo
