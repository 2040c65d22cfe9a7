/*
 * Exercises TRegistry against hives that belong to the test, so that keys and values can be
 * created, damaged and listed freely. An object has a root and at most one current key; opening
 * moves the current key, and value calls work on that key. Tests either write through one object
 * and read through it or a second one, or put hive text in place first and then open it. Some
 * failures come back as false, others raise ERegistryException, and the tests fix which is which.
 */
#include "rtl/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/rtl/support/StringListTexts.h"
#include "tests/support/MessageOf.h"
#include "tests/support/RegistryTesting.h"

namespace sekuvo {
namespace {

using Names = std::vector<std::string>;
using test::MessageOf;
using test::TextsOf;

// It has no leading backslash, so it counts from the current key, or from the root while no key is
// open.
constexpr const char* kVersionKey = "Software\\Zebhuis\\Sekuvo\\1.0";

class TRegistryTest : public ::testing::Test {
 protected:
  // Members are constructed in the order of declaration, so the test's hives are in place before
  // registry_ is made, and they outlive it.
  test::TestHome hives_;
  TRegistry registry_;
};

// A failed open gives false, leaves the current path empty and creates nothing. Closing empties
// the path, but the key that was created stays and can then be opened without the create flag.
TEST_F(TRegistryTest, OpenKeyCreatesOnlyWhenAsked) {
  EXPECT_EQ(registry_.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(registry_.OpenKey(kVersionKey, false));
  EXPECT_EQ(registry_.CurrentPath(), "");
  EXPECT_FALSE(registry_.KeyExists(kVersionKey));

  ASSERT_TRUE(registry_.OpenKey(kVersionKey, true));
  EXPECT_EQ(registry_.CurrentPath(), kVersionKey);
  EXPECT_TRUE(registry_.KeyExists(std::string("\\") + kVersionKey));
  registry_.CloseKey();
  EXPECT_EQ(registry_.CurrentPath(), "");
  EXPECT_TRUE(registry_.OpenKey(kVersionKey, false));
}

// Opening below an open key joins the paths: "Software\\Zebhuis" and then "Sekuvo\\1.0" arrive at
// kVersionKey. Code that opens several keys in turn must therefore close the key or start the path
// with a backslash.
TEST_F(TRegistryTest, PathsAreRelativeToTheCurrentKeyUnlessTheyStartWithABackslash) {
  ASSERT_TRUE(registry_.OpenKey("Software\\Zebhuis", true));
  ASSERT_TRUE(registry_.OpenKey("Sekuvo\\1.0", true));
  EXPECT_EQ(registry_.CurrentPath(), kVersionKey);
  EXPECT_TRUE(registry_.KeyExists(""));           // the current key itself
  EXPECT_FALSE(registry_.KeyExists("Software"));  // looked for below the current key
  EXPECT_TRUE(registry_.KeyExists("\\Software"));
  EXPECT_EQ(registry_.CurrentPath(), kVersionKey);  // KeyExists leaves the current key

  ASSERT_TRUE(registry_.OpenKey("Preferences", true));
  EXPECT_EQ(registry_.CurrentPath(), std::string(kVersionKey) + "\\Preferences");
  ASSERT_TRUE(registry_.OpenKeyReadOnly("\\Software\\Zebhuis"));
  EXPECT_EQ(registry_.CurrentPath(), "Software\\Zebhuis");
  EXPECT_FALSE(registry_.OpenKeyReadOnly("Missing"));
  EXPECT_EQ(registry_.CurrentPath(), "Software\\Zebhuis");  // a failed open changes nothing

  TStringList names;
  registry_.GetKeyNames(names);
  // Only direct subkeys are listed, so "1.0", one level deeper, does not appear.
  EXPECT_EQ(TextsOf(names), Names{"Sekuvo"});
}

TEST_F(TRegistryTest, ValuesOfEveryTypeRoundTrip) {
  ASSERT_TRUE(registry_.OpenKey(kVersionKey, true));
  const std::vector<uint8_t> bytes = {0, 1, 0xfe, 0xff};
  registry_.WriteString("Text", "Zebdal \"x\" C:\\y");
  registry_.WriteExpandString("Expand", "%HOME%\\x");
  registry_.WriteInteger("Number", -2);
  registry_.WriteBool("Flag", true);
  registry_.WriteBinaryData("Blob", bytes);
  registry_.WriteString("", "the default");

  // A second object reads while the first still has the key open, which shows that values do not
  // stay inside the object that wrote them. Key and value names are matched without regard to
  // case.
  TRegistry reader;
  ASSERT_TRUE(reader.OpenKeyReadOnly("software\\ZEBHUIS\\sekuvo\\1.0"));
  EXPECT_EQ(reader.ReadString("text"), "Zebdal \"x\" C:\\y");
  EXPECT_EQ(reader.ReadString("Expand"), "%HOME%\\x");  // never expanded
  EXPECT_EQ(reader.ReadInteger("Number"), -2);
  EXPECT_TRUE(reader.ReadBool("Flag"));
  // A boolean is stored as an integer, with true as 1, so either call can read it.
  EXPECT_EQ(reader.ReadInteger("Flag"), 1);
  EXPECT_EQ(reader.ReadBinaryData("Blob"), bytes);
  EXPECT_EQ(reader.ReadString(""), "the default");

  EXPECT_EQ(reader.GetDataType("Text"), TRegDataType::rdString);
  EXPECT_EQ(reader.GetDataType("Expand"), TRegDataType::rdExpandString);
  EXPECT_EQ(reader.GetDataType("Number"), TRegDataType::rdInteger);
  EXPECT_EQ(reader.GetDataType("Blob"), TRegDataType::rdBinary);
  EXPECT_EQ(reader.GetDataType("Missing"), TRegDataType::rdUnknown);

  TStringList names;
  names.Add("left over");
  reader.GetValueNames(names);
  // The list is replaced, not added to. Names come in the order in which they were first written,
  // with their original spelling, and the default value appears under its empty name.
  EXPECT_EQ(TextsOf(names), (Names{"Text", "Expand", "Number", "Flag", "Blob", ""}));

  registry_.WriteBool("Flag", false);
  // The reader has not opened the key again, yet it sees the new value and then the deletion.
  EXPECT_FALSE(reader.ReadBool("Flag"));
  EXPECT_TRUE(registry_.DeleteValue("FLAG"));
  EXPECT_FALSE(reader.ValueExists("Flag"));
  // Deleting a value that is no longer there gives false and raises nothing.
  EXPECT_FALSE(registry_.DeleteValue("Flag"));
}

// Stored text may hold bytes after a zero, or have no zero at its end. A holds 61 00 62 00 and
// reads as "a"; B holds 61 62 and reads as "ab", ending where the data ends.
TEST_F(TRegistryTest, TextIsReadUpToItsFirstZero) {
  hives_.WriteUserHive(std::string("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n") +
                       "\"A\"=hex(1):61,00,62,00\n\"B\"=hex(2):61,62\n");
  ASSERT_TRUE(registry_.OpenKeyReadOnly("K"));
  EXPECT_EQ(registry_.ReadString("A"), "a");
  EXPECT_EQ(registry_.ReadString("B"), "ab");
}

// Text and bytes have an empty result for a missing value, so these calls do not raise. A missing
// integer does raise, so callers must check ValueExists first where an empty value and a missing
// one differ.
TEST_F(TRegistryTest, MissingTextReadsEmptyAndMissingBytesReadNone) {
  ASSERT_TRUE(registry_.OpenKey(kVersionKey, true));
  EXPECT_EQ(registry_.ReadString("Missing"), "");
  EXPECT_TRUE(registry_.ReadBinaryData("Missing").empty());
  EXPECT_FALSE(registry_.ValueExists("Missing"));
}

// One call that must fail: `what` names it in the test output, and `access` makes the call on the
// registry object it is given.
struct ErrorCase {
  const char* what;
  std::function<void(TRegistry&)> access;
  std::string message;
};

TEST_F(TRegistryTest, FailedAccessesRaiseWithTheClassLibrarysMessages) {
  // Short has the integer type, 4, but not the four bytes an integer needs, so the type alone is
  // not enough for ReadInteger. Blob has the binary type, which it refuses as well.
  hives_.WriteUserHive(std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\") + kVersionKey +
                       "]\n\"Text\"=\"1\"\n\"Number\"=dword:00000001\n\"Short\"=hex(4):01\n"
                       "\"Blob\"=hex:01\n");
  const std::vector<ErrorCase> cases = {
      {"integer missing", [](TRegistry& r) { r.ReadInteger("Missing"); },
       "Failed to get data for 'Missing'"},
      {"integer stored as text", [](TRegistry& r) { r.ReadInteger("Text"); },
       "Invalid data type for 'Text'"},
      {"boolean stored as text", [](TRegistry& r) { r.ReadBool("Text"); },
       "Invalid data type for 'Text'"},
      {"integer of two bytes", [](TRegistry& r) { r.ReadInteger("Short"); },
       "Invalid data type for 'Short'"},
      {"integer stored as bytes", [](TRegistry& r) { r.ReadInteger("Blob"); },
       "Invalid data type for 'Blob'"},
      {"text stored as integer", [](TRegistry& r) { r.ReadString("Number"); },
       "Invalid data type for 'Number'"},
      {"bytes stored as text", [](TRegistry& r) { r.ReadBinaryData("Text"); },
       "Invalid data type for 'Text'"},
      {"write through a read-only key", [](TRegistry& r) { r.WriteString("Text", "2"); },
       "Failed to set data for 'Text'"},
  };
  // All cases run on this one key. Opening it for reading only is what makes the last case, the
  // write, fail.
  ASSERT_TRUE(registry_.OpenKeyReadOnly(kVersionKey));
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MessageOf<ERegistryException>([&] { c.access(registry_); }), c.message);
  }
  // Deletion reports the refusal as false, where WriteString raises. The value is still there
  // afterwards.
  EXPECT_FALSE(registry_.DeleteValue("Text"));  // read-only
  EXPECT_EQ(registry_.ReadString("Text"), "1");
}

// The value exists in the hive, but without a current key it is not found: reading text gives an
// empty result, while writing or reading an integer raises. GetKeyNames still empties the list, so
// no old names are left in it.
TEST_F(TRegistryTest, NothingIsReadOrWrittenWithoutAnOpenKey) {
  ASSERT_TRUE(registry_.OpenKey(kVersionKey, true));
  registry_.WriteString("Text", "1");
  registry_.CloseKey();
  EXPECT_FALSE(registry_.ValueExists("Text"));
  EXPECT_EQ(registry_.ReadString("Text"), "");
  EXPECT_THROW(registry_.WriteString("Text", "2"), ERegistryException);
  EXPECT_THROW(registry_.ReadInteger("Text"), ERegistryException);
  TStringList names;
  names.Add("left over");
  registry_.GetKeyNames(names);
  EXPECT_EQ(names.Count(), 0);
}

TEST_F(TRegistryTest, MachineHiveOpensOnlyForReading) {
  const std::string machine =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail]\r\n@=\"beta\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Zeta]\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Clients\\mail\\Beta\\shell\\open\\command]\r\n"
      "@=hex(2):25,58,25,00\r\n\r\n";
  hives_.WriteMachineHive(machine);
  registry_.SetRootKey(HKEY_LOCAL_MACHINE);
  // OpenKey asks for write access even without the create flag, so it fails on the machine hive
  // for existing and new keys alike. Code that reads this hive has to call OpenKeyReadOnly.
  EXPECT_FALSE(registry_.OpenKey("Software\\Clients\\mail", false));
  EXPECT_FALSE(registry_.OpenKey("Software\\Clients\\mail", true));
  EXPECT_FALSE(registry_.OpenKey("Software\\New", true));
  ASSERT_TRUE(registry_.OpenKeyReadOnly("Software\\Clients\\mail"));
  EXPECT_EQ(registry_.ReadString(""), "beta");
  TStringList names;
  registry_.GetKeyNames(names);
  // Beta has no line of its own in the hive; it exists because a deeper path runs through it.
  // Subkeys are listed in file order, not sorted.
  EXPECT_EQ(TextsOf(names), (Names{"Zeta", "Beta"}));
  EXPECT_THROW(registry_.WriteString("", "zeta"), ERegistryException);
  ASSERT_TRUE(registry_.OpenKeyReadOnly("Beta\\shell\\open\\command"));
  EXPECT_EQ(registry_.ReadString(""), "%X%");
  // The refused opens and the refused write have not changed a byte of the hive.
  EXPECT_EQ(hives_.MachineHiveText(), machine);
}

// A current key belongs to one root, so a new root has to close it; otherwise later calls would go
// on working in the old hive. Setting the root it already has changes nothing.
TEST_F(TRegistryTest, ChangingTheRootClosesTheKey) {
  ASSERT_TRUE(registry_.OpenKey(kVersionKey, true));
  registry_.SetRootKey(HKEY_CURRENT_USER);  // the same root: the key stays open
  EXPECT_EQ(registry_.CurrentPath(), kVersionKey);
  registry_.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(registry_.CurrentPath(), "");
  EXPECT_EQ(registry_.RootKey(), HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(registry_.KeyExists(kVersionKey));  // it is a key of the user hive
}

}  // namespace
}  // namespace sekuvo
