/*
 * Drives the Simple MAPI wrapper against a recording library that a MailTestEnvironment places in
 * its own directory. A test creates a wrapper, calls SendMail and reads the library's text record
 * back through Records(), so the fields are checked as they arrived at the exported function.
 * Failures are checked through the thrown ESimpleMapiError, and in several tests also through
 * LastError on the same wrapper. Environment variables held by ScopedEnv choose the result code
 * the library returns or supply a part of a path to expand.
 */
#include "mail/SmplMapi.h"

#include <gtest/gtest.h>

#include "mail/MapiErrors.h"
#include "mail/MapiVariants.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "tests/mail/support/MailTestEnvironment.h"

namespace sekuvo {
namespace {

using test::MailTestEnvironment;
using test::ScopedEnv;

// Value initialization zeroes every field, so pointers are null and counts are 0. A test then sets
// just the fields it looks at.
MapiMessage EmptyMessage() { return MapiMessage{}; }

class SimpleMapiLibrary : public ::testing::Test {
 protected:
  MailTestEnvironment env_;
  // Must stay declared after env_, because members are initialized in declaration order and this
  // one calls env_.
  std::string library_ = env_.PlaceRecordingLibrary("lib/RECMAPI.DLL");
};

TEST_F(SimpleMapiLibrary, SendsThroughTheLoadedLibrary) {
  auto mapi = TCustomSimpleMapi::CreateForLibrary(library_, kSendMailProcs);
  mapi->SetUIParam(77);
  MapiMessage message = EmptyMessage();
  // The message holds only a pointer to this text, so the array has to live until SendMail
  // returns.
  char subject[] = "Onderwerp";
  message.lpszSubject = subject;
  mapi->SendMail(message, 0xB);
  EXPECT_EQ(mapi->LastError(), 0);

  const auto records = env_.Records();
  // An ASSERT, since the lines below index records[0] and must not run on an empty list.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("session"), "0");
  EXPECT_EQ(records[0].at("uiParam"), "77");
  // The recorder writes flags as eight upper-case hex digits, so 0xB becomes 0x0000000B.
  EXPECT_EQ(records[0].at("flags"), "0x0000000B");
  EXPECT_EQ(records[0].at("reserved"), "0");
  EXPECT_EQ(records[0].at("subject"), "Onderwerp");
}

TEST_F(SimpleMapiLibrary, LibraryPathIsExpanded) {
  ScopedEnv root("MAIL_TEST_ROOT", env_.Dir().Path());
  auto mapi =
      TCustomSimpleMapi::CreateForLibrary("%MAIL_TEST_ROOT%/lib/RECMAPI.DLL", kSendMailProcs);
  EXPECT_NE(mapi->GetProc(TMapiProc::MAPISendMail), nullptr);
}

// Every non-zero result of MAPISendMail raises with that code, which LastError keeps.
TEST_F(SimpleMapiLibrary, FailedSendRaisesWithItsCode) {
  auto mapi = TCustomSimpleMapi::CreateForLibrary(library_, kSendMailProcs);
  for (int32_t code : {1, 2, 26}) {
    // The library reads this variable during each MAPISendMail call, so one loaded wrapper can
    // return a different code on every pass.
    ScopedEnv result("SEKUVO_MAPI_RESULT", std::to_string(code));
    MapiMessage message = EmptyMessage();
    try {
      mapi->SendMail(message, 0);
      ADD_FAILURE() << "no exception for " << code;
    } catch (const ESimpleMapiError& error) {
      EXPECT_EQ(error.ErrorCode(), code);
      EXPECT_EQ(error.Message(), MapiErrorName(code));
      EXPECT_EQ(mapi->LastError(), code);
    }
  }
}

TEST_F(SimpleMapiLibrary, MissingLibraryRaisesTheLoadError) {
  // An empty path, as a failed expansion leaves it, names no library either.
  for (const std::string& path :
       {env_.At("lib/NOSUCH.DLL"), std::string("NOSUCH.DLL"), std::string()}) {
    try {
      TCustomSimpleMapi::CreateForLibrary(path, kSendMailProcs);
      ADD_FAILURE() << "no exception for \"" << path << "\"";
    } catch (const ESimpleMapiError& error) {
      EXPECT_EQ(error.ErrorCode(), static_cast<int32_t>(os::kErrorModNotFound)) << path;
    }
  }
}

// The log says why the loader refused a library, in its own words.
TEST_F(SimpleMapiLibrary, FailedLoadLogsTheLoadersReason) {
  // The file exists but holds plain text, so the load fails on its contents and not on a missing
  // path.
  const std::string broken = env_.PlaceFile("lib/BROKEN.DLL", "not a library");
  EXPECT_THROW(TCustomSimpleMapi::CreateForLibrary(broken, kSendMailProcs), ESimpleMapiError);
  const std::string log = env_.LogText();
  const size_t line = log.find("Warning: Simple MAPI library " + broken + " not loaded: ");
  ASSERT_NE(line, std::string::npos) << log;
  // The search starts at "not loaded: " because the path before it already contains BROKEN.DLL; a
  // match from there on has to come from later text.
  EXPECT_NE(log.find("BROKEN.DLL", log.find("not loaded: ", line)), std::string::npos) << log;
}

TEST_F(SimpleMapiLibrary, MissingExportRaisesProcedureNotFound) {
  try {
    // The recording library exports only MAPISendMail, so requiring MAPILogon already fails during
    // creation.
    TCustomSimpleMapi::CreateForLibrary(library_, MapiProcBit(TMapiProc::MAPILogon));
    FAIL() << "no exception";
  } catch (const ESimpleMapiError& error) {
    EXPECT_EQ(error.ErrorCode(), static_cast<int32_t>(os::kErrorProcNotFound));
  }
  // A mask of 0 requires no export up front, so the missing one shows only when GetProc asks for
  // it.
  auto mapi = TCustomSimpleMapi::CreateForLibrary(library_, 0);
  EXPECT_THROW(mapi->GetProc(TMapiProc::MAPIResolveName), ESimpleMapiError);
  EXPECT_EQ(mapi->LastError(), static_cast<int32_t>(os::kErrorProcNotFound));
  EXPECT_NE(mapi->GetProc(TMapiProc::MAPISendMail), nullptr);
  // A successful lookup sets LastError back to 0, replacing the code of the failed one.
  EXPECT_EQ(mapi->LastError(), 0);
}

TEST_F(SimpleMapiLibrary, DestructionRestoresTheCurrentDirectory) {
  env_.Dir().MakeDirs("elsewhere");
  const std::string before = os::GetCurrentDirectory();
  {
    auto mapi = TCustomSimpleMapi::CreateForLibrary(library_, kSendMailProcs);
    // The directory changes while the wrapper is alive, and the inner scope destroys the wrapper
    // before the check below.
    ASSERT_TRUE(os::SetCurrentDirectory(env_.At("elsewhere")));
  }
  EXPECT_EQ(os::GetCurrentDirectory(), before);
}

TEST(CheckResult, KeepsTheCodeAndRaisesForNonZero) {
  MailTestEnvironment env;
  auto mapi = TCustomSimpleMapi::CreateForLibrary(env.PlaceRecordingLibrary("RECMAPI.DLL"), 0);
  mapi->CheckResult(0);
  EXPECT_EQ(mapi->LastError(), 0);
  EXPECT_THROW(mapi->CheckResult(17), ESimpleMapiError);
  EXPECT_EQ(mapi->LastError(), 17);
}

TEST(MapiProcNames, AreTheExportNames) {
  EXPECT_STREQ(MapiProcName(TMapiProc::MAPILogon), "MAPILogon");
  EXPECT_STREQ(MapiProcName(TMapiProc::MAPISendMail), "MAPISendMail");
  EXPECT_STREQ(MapiProcName(TMapiProc::MAPIResolveName), "MAPIResolveName");
  // The mask has a single bit set, so creating with it demands one export.
  EXPECT_EQ(kSendMailProcs, 0x0004);
}

// The base class stands for the system's MAPI32.DLL, found by its bare name on the search path.
TEST(BaseClass, CreatesForTheSystemLibrary) {
  MailTestEnvironment env;
  const TSimpleMapiClass& base = VariantClass(kCustomSimpleMapi);
  try {
    base.Create(kSendMailProcs);
    ADD_FAILURE() << "created without a system library";
  } catch (const ESimpleMapiError& error) {
    // A missing system library is reported as kMapiNoProduct, unlike CreateForLibrary, which gives
    // kErrorModNotFound for a missing path.
    EXPECT_EQ(error.ErrorCode(), kMapiNoProduct);
  }

  // The same class object failed above and must succeed now, so an earlier failure may not be
  // remembered.
  env.PlaceSystemMapi();
  EXPECT_TRUE(base.IsAvailable());
  EXPECT_TRUE(base.UsesSystemMapi());
  auto mapi = base.Create(kSendMailProcs);
  MapiMessage message = EmptyMessage();
  mapi->SendMail(message, 0);
  EXPECT_EQ(env.Records().size(), 1u);
}

TEST(BaseClass, AnswersTheMinorQuestions) {
  MailTestEnvironment env;
  ScopedEnv root("MAIL_TEST_ROOT", env.Dir().Path());
  const std::string file = env.PlaceFile("attach/NAARZEB.TXT", "x");
  const TSimpleMapiClass& base = VariantClass(kCustomSimpleMapi);
  EXPECT_EQ(base.MapiDllPath(), "MAPI32.DLL");
  EXPECT_EQ(base.DefaultProfileName(), "");
  EXPECT_EQ(base.ProgramCommand(), "");
  EXPECT_EQ(base.AdjustRecipientAddress("a@b.example"), "a@b.example");
  EXPECT_EQ(base.PassThroughText("tekst"), "tekst");
  EXPECT_EQ(base.AttachmentPathName("%MAIL_TEST_ROOT%/attach/NAARZEB.TXT"), file);
  EXPECT_EQ(base.AttachmentFileName("%MAIL_TEST_ROOT%/attach/NAARZEB.TXT"), file);
  // A path that expands to no existing file gives an empty name.
  EXPECT_EQ(base.AttachmentFileName("%MAIL_TEST_ROOT%/attach/MISSING.TXT"), "");
  EXPECT_FALSE(base.IsMessagingSubsystemClient());
  EXPECT_FALSE(base.IsExtendedClient());
}

}  // namespace
}  // namespace sekuvo
