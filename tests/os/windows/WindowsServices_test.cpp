// The Windows renderings of the registry, started programs, libraries, version resources and
// windows, against the system's own (Wine's) registry, loader and programs. Built for Windows
// only and run under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/Errors.h"
#include "os/Process.h"
#include "os/Registry.h"
#include "os/System.h"
#include "os/VersionResource.h"
#include "os/Windows.h"
#include "os/windows/Win32.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

// A key of the test's own below HKEY_CURRENT_USER, removed with the test.
class RealRegistry : public ::testing::Test {
 protected:
  // Cleaning up in the destructor covers a test that stopped at a failed ASSERT too. The parent
  // key goes with everything below it. The result is ignored because a test may not have created
  // the key at all.
  ~RealRegistry() override { RegDeleteTreeW(HKEY_CURRENT_USER, kWideKey); }

  static constexpr const char* kKey = "Software\\Sekuvo-test\\Preferences";
  // The parent of kKey, in the form the direct system calls take. The two must stay in step, or
  // the cleanup misses what the tests create.
  static constexpr const wchar_t* kWideKey = L"Software\\Sekuvo-test";
};

TEST_F(RealRegistry, ValuesGoInAndComeBackAsTheProgramHoldsThem) {
  ASSERT_EQ(RegistryCreateKey(RegistryHive::kCurrentUser, kKey), kErrorSuccess);
  // The length is given because the stored data includes its terminator: three letters, two bytes
  // for the é and the NUL make 6. Without it the string would end before the NUL.
  const RegistryValue text{kRegSz, std::string("caf\xC3\xA9\0", 6)};
  const RegistryValue number = MakeDwordValue(10);
  ASSERT_EQ(RegistrySetValue(RegistryHive::kCurrentUser, kKey, "EMailProvider", text), 0u);
  ASSERT_EQ(RegistrySetValue(RegistryHive::kCurrentUser, kKey, "AddressHandling", number), 0u);

  RegistryValue read;
  ASSERT_EQ(RegistryQueryValue(RegistryHive::kCurrentUser, kKey, "emailprovider", read), 0u);
  EXPECT_EQ(read, text) << "UTF-8 in, UTF-16 in the registry, UTF-8 out, names without case";
  ASSERT_EQ(RegistryQueryValue(RegistryHive::kCurrentUser, kKey, "AddressHandling", read), 0u);
  EXPECT_EQ(read, number);
  // What another program reads: the text in UTF-16.
  wchar_t wide[16] = {};
  // RegGetValueW counts in bytes, not characters, so the whole array's size is passed.
  DWORD size = sizeof wide;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Sekuvo-test\\Preferences", L"EMailProvider",
                         RRF_RT_REG_SZ, nullptr, wide, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(wide, L"caf\u00E9");

  std::vector<std::string> names;
  ASSERT_EQ(RegistryEnumValues(RegistryHive::kCurrentUser, kKey, names), 0u);
  EXPECT_EQ(names.size(), 2u);
  // The vector still holds the two value names from the call before, so the exact match also shows
  // that an enumeration replaces the old contents.
  ASSERT_EQ(RegistryEnumKeys(RegistryHive::kCurrentUser, "Software\\Sekuvo-test", names), 0u);
  EXPECT_EQ(names, std::vector<std::string>{"Preferences"});

  ASSERT_EQ(RegistryDeleteValue(RegistryHive::kCurrentUser, kKey, "EMailProvider"), 0u);
  EXPECT_EQ(RegistryQueryValue(RegistryHive::kCurrentUser, kKey, "EMailProvider", read),
            kErrorFileNotFound);
}

// This test creates no key of its own, so it relies on kKey being absent, which the fixture's
// cleanup ensures after the test above.
TEST_F(RealRegistry, MissingKeysAndTheMachineHiveAreRefused) {
  RegistryValue read;
  EXPECT_EQ(RegistryOpenKey(RegistryHive::kCurrentUser, kKey, RegistryAccess::kRead),
            kErrorFileNotFound);
  EXPECT_EQ(RegistrySetValue(RegistryHive::kCurrentUser, kKey, "Remember", MakeDwordValue(1)),
            kErrorFileNotFound)
      << "a value goes only into a key that exists";
  // The same key opens for reading at the end of this test, so the refusal here comes from the
  // write access asked for and not from a missing key.
  EXPECT_EQ(RegistryOpenKey(RegistryHive::kLocalMachine, "Software", RegistryAccess::kReadWrite),
            kErrorAccessDenied);
  EXPECT_EQ(RegistryCreateKey(RegistryHive::kLocalMachine, "Software\\Sekuvo-test"),
            kErrorAccessDenied);
  EXPECT_EQ(RegistryOpenKey(RegistryHive::kLocalMachine, "Software", RegistryAccess::kRead),
            kErrorSuccess);
}

// The profile tool of the Windows tests writes its last argument as a value, so a value read
// back shows how an argument came through the command line.
TEST(WindowsChildProcess, ArgumentsArriveAsGiven) {
  const test::ScratchDir dir;
  const std::string file = dir.At("args.ini");
  // Each value strains the quoting in its own way. The one that ends in a backslash also has
  // spaces and so needs quotes, where a single final backslash would escape the closing quote.
  const std::vector<std::string> values = {"two words",           "say \"hi\"",
                                           "back\\slash",         "ends in a backslash\\",
                                           "\\\\server\\share\\", "caf\xC3\xA9"};
  for (size_t i = 0; i < values.size(); ++i) {
    // Each child is waited for before the next one starts, so the writes to the shared file never
    // overlap.
    auto child = ChildProcess::Start(
        SEKUVO_PROFILE_TOOL, {"write", file, "Args", "Value" + std::to_string(i), values[i]});
    ASSERT_NE(child, nullptr) << GetLastError();
    ASSERT_TRUE(child->Wait(kInfiniteWait));
    EXPECT_EQ(child->ExitCode(), 0u);
  }
  const std::wstring wideFile = std::filesystem::path(file).wstring();
  for (size_t i = 0; i < values.size(); ++i) {
    wchar_t read[256] = {};
    // The default is empty, so a value that was never written fails the comparison below. The
    // system strips quotes that enclose a whole value; none of these is enclosed, as say "hi" only
    // ends in one.
    GetPrivateProfileStringW(L"Args", (L"Value" + std::to_wstring(i)).c_str(), L"", read, 256,
                             wideFile.c_str());
    EXPECT_EQ(std::filesystem::path(read).u8string(),
              std::u8string(values[i].begin(), values[i].end()))
        << values[i];
  }
}

TEST(WindowsChildProcess, ReportsTheExitCodeAndRefusesWhatCannotStart) {
  auto child = ChildProcess::Start("cmd.exe", {"/c", "exit 7"});
  ASSERT_NE(child, nullptr) << GetLastError();
  ASSERT_TRUE(child->Wait(kInfiniteWait));
  EXPECT_EQ(child->ExitCode(), 7u);

  EXPECT_EQ(ChildProcess::Start("no-such-program-here", {}), nullptr);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  // The program is the one that started above, so the failure can only come from the working
  // folder, and it has a code of its own.
  EXPECT_EQ(ChildProcess::Start("cmd.exe", {}, "C:\\no\\such\\folder"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorDirectory);
}

// An empty procedure means that loading itself must fail with code. Otherwise the library must
// load, and code is that of the procedure lookup, with 0 for one that is found.
struct LibraryCase {
  const char* name;
  const char* library;  // empty: a text file made by the test
  const char* procedure;
  uint32_t code;
};

class WindowsLibrary : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(WindowsLibrary, FailuresCarryTheLoadersCodes) {
  const test::ScratchDir dir;
  const LibraryCase& c = GetParam();
  const std::string path =
      *c.library ? std::string(c.library) : dir.WriteFile("FAKE.DLL", "not a library\r\n");
  LibraryHandle library = LoadLibrary(path);
  if (!*c.procedure) {
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(GetLastError(), c.code);
    EXPECT_NE(LastLibraryErrorDetail(), "");
    return;
  }
  ASSERT_NE(library, nullptr) << GetLastError();
  // Compares two truth values: the lookup must give null exactly when the row expects an error.
  // For GetTickCount the code is 0 and the pointer is set, so both sides are false.
  EXPECT_EQ(GetProcAddress(library, c.procedure) == nullptr, c.code != 0);
  if (c.code != 0) {
    EXPECT_EQ(GetLastError(), c.code);
  }
  FreeLibrary(library);
}

// The last argument names each test after its row, so a row's name must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Loader, WindowsLibrary,
    ::testing::Values(LibraryCase{"Missing", "NO-SUCH-LIBRARY.DLL", "", kErrorModNotFound},
                      LibraryCase{"NotALibrary", "", "", kErrorBadExeFormat},
                      LibraryCase{"MissingProcedure", "kernel32.dll", "NoSuchProcedure",
                                  kErrorProcNotFound},
                      LibraryCase{"Found", "kernel32.dll", "GetTickCount", 0}),
    [](const ::testing::TestParamInfo<LibraryCase>& row) { return std::string(row.param.name); });

// A system library's version block is read from its own bytes: the 32-bit layout with the key
// VS_VERSION_INFO in UTF-16 after its three length and type words.
TEST(WindowsVersionResource, ComesFromTheFilesOwnBytes) {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const std::u8string kernel = (std::filesystem::path(system) / L"kernel32.dll").u8string();
  std::string block;
  ASSERT_TRUE(GetFileVersionInfo(std::string(kernel.begin(), kernel.end()), block))
      << GetLastError();
  const std::u16string key = u"VS_VERSION_INFO";
  // The key has 15 characters, 30 bytes in UTF-16, and starts at byte 6, so the block must be
  // longer than 36 bytes before the comparison may look into it.
  ASSERT_GT(block.size(), 6 + key.size() * 2);
  // The key's bytes in memory can be compared directly because Windows keeps UTF-16 low byte
  // first, as the resource does.
  EXPECT_EQ(block.compare(6, key.size() * 2,
                          std::string(reinterpret_cast<const char*>(key.data()), key.size() * 2)),
            0);

  const test::ScratchDir dir;
  EXPECT_FALSE(GetFileVersionInfo(dir.WriteFile("plain.txt", "text"), block));
  EXPECT_EQ(GetLastError(), kErrorResourceTypeNotFound);
}

TEST(WindowsWindows, NoBoxInAHeadlessRun) {
  // The title is left empty so that the class alone decides.
  EXPECT_EQ(FindTopLevelWindow("Sekuvo-no-such-class", ""), kNoWindow);
  int button = 0;
  // The tests run with SEKUVO_HEADLESS=1: a box would wait for a person who is not there.
  EXPECT_FALSE(ShowSystemMessageBox("text", "caption", MB_OK, button));
}

}  // namespace
}  // namespace sekuvo::os
