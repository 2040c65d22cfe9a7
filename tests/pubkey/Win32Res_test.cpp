/*
 * Checks that a resource built into the test program can be opened by name and type and copied to
 * a stream, with the operating system layer's own lookup as the reference, and that bad names and
 * short writes raise errors.
 */
#include "pubkey/Win32Res.h"

#include <gtest/gtest.h>

#include <cstring>

#include "os/Resources.h"
#include "rtl/Exception.h"
#include "tests/pubkey/support/PubkeyTestSupport.h"
#include "tests/support/MemoryStreams.h"
#include "tests/support/MessageOf.h"

namespace sekuvo {
namespace {

TEST(OwnResource, CopiesTheResourceBytesToAStream) {
  const TWin32CustomResource resource("#101", "PUBKEY");
  const auto expected = os::FindOwnResource("PUBKEY", 101);
  ASSERT_TRUE(expected);
  ASSERT_EQ(resource.Size(), expected->size());
  TMemoryStream stream;
  resource.SaveToStream(stream);
  EXPECT_EQ(test::ContentOf(stream), *expected);
}

TEST(OwnResource, TypesCompareWithoutCase) {
  EXPECT_NO_THROW(TWin32CustomResource("#101", "pubkey"));
}

TEST(OwnResource, AMissingResourceIsAnError) {
  // In order: an unused number, an unknown type, a name without the leading #, and a # with no
  // digits after it. Each must fail in the constructor, before a stream is involved.
  for (const auto& [name, type] : {std::pair{"#102", "PUBKEY"}, std::pair{"#101", "NOSUCH"},
                                   std::pair{"PUBKEY101", "PUBKEY"}, std::pair{"#", "PUBKEY"}}) {
    EXPECT_THROW(TWin32CustomResource(name, type), EWin32CustomResource) << name << " " << type;
  }
}

TEST(OwnResource, AStreamThatTakesFewerBytesIsAnError) {
  const TWin32CustomResource resource("#101", "PUBKEY");
  test::TRefusingStream stream(10);
  EXPECT_EQ(test::MessageOf<Exception>([&] { resource.SaveToStream(stream); }),
            "Some data not written");
}

}  // namespace
}  // namespace sekuvo
