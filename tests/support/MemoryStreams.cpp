/*
 * Fills and reads back memory streams, and cuts writes short at a limit.
 */
#include "tests/support/MemoryStreams.h"

#include <algorithm>

namespace sekuvo::test {

int32_t TRefusingStream::Write(const void* buffer, int32_t count) {
  // With limit 10 and position 8, a write of 5 stores 2. Beyond the limit the room is 0, not
  // negative.
  const int64_t room = std::max<int64_t>(limit_ - Position(), 0);
  return TMemoryStream::Write(buffer, static_cast<int32_t>(std::min<int64_t>(count, room)));
}

void Fill(TMemoryStream& stream, std::string_view content) {
  stream.Clear();
  stream.WriteBuffer(content.data(), static_cast<int32_t>(content.size()));
  stream.SetPosition(0);
}

std::unique_ptr<TMemoryStream> StreamOf(std::string_view content) {
  auto stream = std::make_unique<TMemoryStream>();
  Fill(*stream, content);
  return stream;
}

std::string ContentOf(TCustomMemoryStream& stream) {
  // Taken from the memory itself, so the stream's position neither matters nor moves.
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

}  // namespace sekuvo::test
