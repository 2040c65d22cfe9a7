// Memory streams for tests: one filled from a text, the text of one read back, and one that
// refuses bytes beyond a limit, standing in for a full disk or a closed connection.
// The streams are owned by the test that makes them; any thread may use its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/Classes.h"

namespace sekuvo::test {

// A memory stream that accepts bytes only below position `limit`: a write that crosses the
// limit is cut short, later writes take nothing.
class TRefusingStream : public TMemoryStream {
 public:
  explicit TRefusingStream(int64_t limit) : limit_(limit) {}
  int32_t Write(const void* buffer, int32_t count) override;

 private:
  int64_t limit_;
};

// Replaces the content of `stream` with `content` and positions it at 0.
void Fill(TMemoryStream& stream, std::string_view content);
// A new memory stream holding `content`, positioned at 0.
std::unique_ptr<TMemoryStream> StreamOf(std::string_view content);
// The whole content of a memory stream as text.
std::string ContentOf(TCustomMemoryStream& stream);

}  // namespace sekuvo::test
