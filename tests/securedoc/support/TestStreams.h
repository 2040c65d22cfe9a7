// Test streams and helpers for the secure-document tests: a source that fails on reading,
// byte patterns and hexadecimal, and the files left in the program's temporary directory.
// The shared memory streams (refusing target, filling, reading back) come with this header.
// A stream belongs to the test that makes it, on the test's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Classes.h"
#include "tests/support/MemoryStreams.h"

namespace sekuvo::test {

// A source whose reads raise Exception(message) once `goodBytes` have been delivered.
class TFailingSource : public TMemoryStream {
 public:
  TFailingSource(const std::string& content, int64_t goodBytes, std::string message);
  int32_t Read(void* buffer, int32_t count) override;

 private:
  int64_t goodBytes_;
  std::string message_;
};

// `size` bytes of a fixed, non-repeating-looking pattern.
std::string PatternBytes(size_t size, uint32_t seed = 1);
// Bytes from hexadecimal digits ("0123ABCD").
std::string FromHex(const std::string& hex);
std::string ToHex(const std::string& bytes);

// The files now in the program's private temporary directory.
std::vector<std::string> TemporaryFiles();

}  // namespace sekuvo::test
