// Test streams and helpers for the secure-document tests: a memory target that refuses bytes
// after a limit, a source that fails on reading, and a private temporary home.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Classes.h"

namespace sekuvo::testing {

// A memory stream that accepts `limit` bytes in all and then takes no more: a write that
// crosses the limit is cut short, later writes take nothing.
class TRefusingStream : public TMemoryStream {
 public:
  explicit TRefusingStream(int64_t limit) : limit_(limit) {}
  int32_t Write(const void* buffer, int32_t count) override;
  void SetLimit(int64_t limit) { limit_ = limit; }

 private:
  int64_t limit_;
};

// A source whose reads raise Exception(message) once `goodBytes` have been delivered.
class TFailingSource : public TMemoryStream {
 public:
  TFailingSource(const std::string& content, int64_t goodBytes, std::string message);
  int32_t Read(void* buffer, int32_t count) override;

 private:
  int64_t goodBytes_;
  std::string message_;
};

// The whole content of a memory stream as text.
std::string ContentOf(TCustomMemoryStream& stream);
// A memory stream holding `content`, positioned at 0.
void Fill(TMemoryStream& stream, const std::string& content);
// `size` bytes of a fixed, non-repeating-looking pattern.
std::string PatternBytes(size_t size, uint32_t seed = 1);
// Bytes from hexadecimal digits ("0123ABCD").
std::string FromHex(const std::string& hex);
std::string ToHex(const std::string& bytes);

// A fresh folder made the home, the temporary base and the XDG folders of the process for the
// lifetime of the object; removed with everything in it afterwards.
class TScopedTestHome {
 public:
  TScopedTestHome();
  ~TScopedTestHome();
  TScopedTestHome(const TScopedTestHome&) = delete;
  TScopedTestHome& operator=(const TScopedTestHome&) = delete;
  const std::string& Path() const { return path_; }
  // The files now in the program's private temporary directory.
  std::vector<std::string> TemporaryFiles() const;

 private:
  std::string path_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace sekuvo::testing
