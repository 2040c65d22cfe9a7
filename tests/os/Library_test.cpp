/*
 * Loads real and broken libraries and checks both the results and the error state left behind. A
 * failure shows in parts that must agree: a null result, a numeric code from GetLastError and, for
 * loading or for a lookup in a loaded library, a text from LastLibraryErrorDetail.
 */
#include <gtest/gtest.h>

#include "os/Errors.h"
#include "os/System.h"
#include "tests/support/ScratchDir.h"

namespace sekuvo::os {
namespace {

TEST(LoadLibraryTest, LoadsALibraryAndFindsItsProcedure) {
  LibraryHandle library = LoadLibrary(SEKUVO_TEST_LIBRARY);
  ASSERT_NE(library, nullptr) << LastLibraryErrorDetail();
  using Answer = int (*)();
  auto answer = reinterpret_cast<Answer>(GetProcAddress(library, "SekuvoTestAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);

  EXPECT_EQ(GetProcAddress(library, "NoSuchProcedure"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorProcNotFound);
  EXPECT_NE(LastLibraryErrorDetail().find("NoSuchProcedure"), std::string::npos);
  // Freed last, because answer points into the library and must not be called once it is unloaded.
  FreeLibrary(library);
}

TEST(LoadLibraryTest, FailuresHaveTheWindowsCodes) {
  test::ScratchDir scratch;
  struct Case {
    std::string path;
    uint32_t code;
  };
  const Case cases[] = {
      {scratch.At("missing.so"), kErrorModNotFound},
      {"libsekuvo-no-such-library.so.1", kErrorModNotFound},
      {"", kErrorModNotFound},
      {scratch.WriteFile("MAPI32.DLL", "plain text, not a library"), kErrorBadExeFormat},
      {scratch.WriteFile("empty.so", ""), kErrorBadExeFormat},
  };
  for (const Case& c : cases) {
    // Reset before each row: neighbouring rows expect the same code, so a stale one would pass
    // unnoticed.
    SetLastError(kErrorSuccess);
    EXPECT_EQ(LoadLibrary(c.path), nullptr) << c.path;
    EXPECT_EQ(GetLastError(), c.code) << c.path;
    EXPECT_FALSE(LastLibraryErrorDetail().empty()) << c.path;
  }
}

TEST(GetProcAddressTest, WithoutALibraryIsAnInvalidHandle) {
  EXPECT_EQ(GetProcAddress(nullptr, "MAPISendMail"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

}  // namespace
}  // namespace sekuvo::os
