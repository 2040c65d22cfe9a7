/*
 * Checks the helpers that parse version names, read registry texts, expand environment variables
 * and find files on the search path. The registry tests write a machine hive into a scratch
 * environment and then read it back through the helpers. A rule that returns throughout is that a
 * text or path that cannot be delivered comes back as an empty string, so most failures are
 * checked by comparing with "". The lengths at the edge of the buffers are tested on both sides.
 */
#include "mail/MapiLookup.h"

#include <gtest/gtest.h>

#include "tests/mail/support/MailTestEnvironment.h"

namespace sekuvo {
namespace {

using test::MailTestEnvironment;
using test::ScopedEnv;

constexpr os::RegistryHive HKLM = os::RegistryHive::kLocalMachine;

// The two numbers are compared only when ok is true; the zeros in the refused rows are fillers.
struct VersionNameCase {
  std::string name;
  bool ok;
  int32_t major;
  int32_t minor;
};

// PrintToString puts quotes around the name, which keeps the empty name visible in failure output.
void PrintTo(const VersionNameCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.name);
}

class VersionNames : public ::testing::TestWithParam<VersionNameCase> {};

TEST_P(VersionNames, Parse) {
  // Starting from -1 proves that a successful parse stores both numbers: "5" has to set minor to
  // 0, not leave it alone.
  int32_t major = -1;
  int32_t minor = -1;
  ASSERT_EQ(ParseVersionName(GetParam().name, major, minor), GetParam().ok);
  if (GetParam().ok) {
    EXPECT_EQ(major, GetParam().major);
    EXPECT_EQ(minor, GetParam().minor);
  }
}

// A name is one number or two numbers with a dot between them. A third number, a letter or a
// missing number on either side of the dot makes it fail. No name generator is given, because
// names such as "4.6" are not valid test names.
INSTANTIATE_TEST_SUITE_P(
    Names, VersionNames,
    ::testing::Values(VersionNameCase{"5", true, 5, 0}, VersionNameCase{"4.6", true, 4, 6},
                      VersionNameCase{"10.25", true, 10, 25}, VersionNameCase{"5.0.1", false, 0, 0},
                      VersionNameCase{"", false, 0, 0}, VersionNameCase{"4.", false, 0, 0},
                      VersionNameCase{".5", false, 0, 0}, VersionNameCase{"R5", false, 0, 0},
                      VersionNameCase{"5.x", false, 0, 0}));

struct SubkeyCase {
  std::string label;
  std::vector<std::string> subkeys;
  // Tells that the key has a subkey, not that a version was read: the row OnlyUnparsableNames
  // expects true together with version 0.0.
  bool found;
  int32_t major;
  int32_t minor;
};

void PrintTo(const SubkeyCase& c, std::ostream* out) { *out << c.label; }

class VersionSubkeys : public ::testing::TestWithParam<SubkeyCase> {
 protected:
  // GoogleTest constructs a new fixture for each row, so each row gets its own environment.
  MailTestEnvironment env_;
};

// The highest version wins whatever the order of the subkeys: a later release registered
// after an older one is the one installed.
TEST_P(VersionSubkeys, HighestVersion) {
  // The parent key is written for each row, so NoSubkeys tests an existing key without children
  // and not a missing key.
  std::string hive = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lotus\\Notes]\r\n\r\n";
  for (const std::string& subkey : GetParam().subkeys) {
    hive += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lotus\\Notes\\" + subkey + "]\r\n\r\n";
  }
  env_.WriteMachineHive(hive);
  const TVersionSubkey version = HighestVersionSubkey(HKLM, "SOFTWARE\\Lotus\\Notes");
  EXPECT_EQ(version.found, GetParam().found);
  EXPECT_EQ(version.major, GetParam().major);
  EXPECT_EQ(version.minor, GetParam().minor);
}

// In the row with 4.10 and 4.6 the minor numbers 10 and 6 decide, so 4.10 wins; compared as text,
// "4.6" would come last. "6.0.1" does not parse and is passed over, which leaves 6.0.
INSTANTIATE_TEST_SUITE_P(
    Subkeys, VersionSubkeys,
    ::testing::Values(SubkeyCase{"OlderFirst", {"4.6", "5.0"}, true, 5, 0},
                      SubkeyCase{"NewerFirst", {"5.0", "4.6"}, true, 5, 0},
                      SubkeyCase{"MinorNumbersCompareAsNumbers", {"4.10", "4.6"}, true, 4, 10},
                      SubkeyCase{"UnparsableNamesSkipped", {"Setup", "6", "6.0.1"}, true, 6, 0},
                      SubkeyCase{"OnlyUnparsableNames", {"Setup", "Shared"}, true, 0, 0},
                      SubkeyCase{"NoSubkeys", {}, false, 0, 0}),
    [](const auto& row) { return row.param.label; });

// No hive is written, so the key itself is absent.
TEST(HighestVersionSubkey, MissingKeyFindsNothing) {
  MailTestEnvironment env;
  const TVersionSubkey version = HighestVersionSubkey(HKLM, "SOFTWARE\\Lotus\\Notes");
  EXPECT_FALSE(version.found);
}

// A reference to a variable that is not set stays in the text unchanged.
TEST(ExpandEnvironment, ExpandsReferencesWithinTheBufferLimit) {
  ScopedEnv variable("MAIL_LOOKUP_DIR", "/opt/mail");
  EXPECT_EQ(ExpandEnvironment("%MAIL_LOOKUP_DIR%/MAPI32.DLL"), "/opt/mail/MAPI32.DLL");
  EXPECT_EQ(ExpandEnvironment("%NOT_SET_ANYWHERE%"), "%NOT_SET_ANYWHERE%");
  EXPECT_EQ(ExpandEnvironment(""), "");

  // 2047 characters and the terminator fill the buffer; one more does not fit.
  ScopedEnv longValue("MAIL_LOOKUP_LONG", std::string(2040, 'x'));
  // 2040 characters from the variable and 7 literal ones make 2047, which fits. With 8 literal
  // ones the text is 2048 long and the result is empty, not cut off.
  EXPECT_EQ(ExpandEnvironment("%MAIL_LOOKUP_LONG%1234567").size(), 2047u);
  EXPECT_EQ(ExpandEnvironment("%MAIL_LOOKUP_LONG%12345678"), "");
}

class RegistryReads : public ::testing::Test {
 protected:
  RegistryReads() : variable_("MAIL_LOOKUP_DIR", "/opt/mail") {
    // A text of 259 characters is the longest that can be read. ExpandsTooLong stores 250 + 17 =
    // 267 characters, which is over that limit before expansion, although its expanded text would
    // be 250 + 9 = 259 long.
    env_.WriteMachineHive(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mail]\r\n"
        "\"Plain\"=\"/opt/mail/MAPI32.DLL\"\r\n"
        "\"WithReference\"=\"%MAIL_LOOKUP_DIR%/MAPI32.DLL\"\r\n"
        // REG_EXPAND_SZ "%MAIL_LOOKUP_DIR%" with its closing zero.
        "\"Expandable\"=hex(2):25,4d,41,49,4c,5f,4c,4f,4f,4b,55,50,5f,44,49,52,25,00\r\n"
        "\"Number\"=dword:00000005\r\n"
        "\"Longest\"=\"" +
        std::string(259, 'a') +
        "\"\r\n"
        "\"TooLong\"=\"" +
        std::string(260, 'a') +
        "\"\r\n"
        "\"ExpandsTooLong\"=\"" +
        std::string(250, 'a') + "%MAIL_LOOKUP_DIR%\"\r\n\r\n");
  }
  MailTestEnvironment env_;
  ScopedEnv variable_;
};

// References are expanded in ordinary text values as well as in the expandable type. The last
// check shows that key and value names match without regard to case.
TEST_F(RegistryReads, TextValuesAreExpanded) {
  EXPECT_EQ(ReadRegistryString(HKLM, "SOFTWARE\\Mail", "Plain"), "/opt/mail/MAPI32.DLL");
  EXPECT_EQ(ReadRegistryString(HKLM, "SOFTWARE\\Mail", "WithReference"), "/opt/mail/MAPI32.DLL");
  EXPECT_EQ(ReadRegistryString(HKLM, "SOFTWARE\\Mail", "Expandable"), "/opt/mail");
  EXPECT_EQ(ReadRegistryString(HKLM, "software\\mail", "plain"), "/opt/mail/MAPI32.DLL");
}

// An empty key path, a missing key, a missing value and a value that is a number all read as "". A
// caller cannot tell them apart from the result.
TEST_F(RegistryReads, FailuresReadEmpty) {
  EXPECT_EQ(ReadRegistryString(HKLM, "", "Plain"), "");
  EXPECT_EQ(ReadRegistryString(HKLM, "SOFTWARE\\Missing", "Plain"), "");
  EXPECT_EQ(ReadRegistryString(HKLM, "SOFTWARE\\Mail", "Missing"), "");
  EXPECT_EQ(ReadRegistryString(HKLM, "SOFTWARE\\Mail", "Number"), "");
}

TEST_F(RegistryReads, ValuesLongerThanTheBufferReadEmpty) {
  EXPECT_EQ(ReadRegistryString(HKLM, "SOFTWARE\\Mail", "Longest").size(), 259u);
  EXPECT_EQ(ReadRegistryString(HKLM, "SOFTWARE\\Mail", "TooLong"), "");
  EXPECT_EQ(ReadRegistryString(HKLM, "SOFTWARE\\Mail", "ExpandsTooLong"), "");
}

// Existence does not depend on the type: Number exists here, although reading it as text gives "".
TEST_F(RegistryReads, KeysAndValuesExist) {
  EXPECT_TRUE(RegistryKeyExists(HKLM, "SOFTWARE\\Mail"));
  EXPECT_FALSE(RegistryKeyExists(HKLM, "SOFTWARE\\Missing"));
  EXPECT_TRUE(RegistryValueExists(HKLM, "SOFTWARE\\Mail", "Number"));
  EXPECT_FALSE(RegistryValueExists(HKLM, "SOFTWARE\\Mail", "Missing"));
  EXPECT_FALSE(RegistryValueExists(HKLM, "SOFTWARE\\Missing", "Number"));
}

// A bare file name is resolved to the full path. An empty name finds nothing, and not the
// directory itself.
TEST(FindOnSearchPath, FindsFilesOfTheSystemDirectory) {
  MailTestEnvironment env;
  const std::string mapi = env.PlaceSystemMapi();
  EXPECT_EQ(FindOnSearchPath("MAPI32.DLL"), mapi);
  EXPECT_TRUE(IsOnSearchPath("MAPI32.DLL"));
  EXPECT_EQ(FindOnSearchPath("NOSUCH.DLL"), "");
  EXPECT_EQ(FindOnSearchPath(""), "");
  EXPECT_FALSE(IsOnSearchPath(""));
}

}  // namespace
}  // namespace sekuvo
