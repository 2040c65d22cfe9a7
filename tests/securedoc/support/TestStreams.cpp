/*
 * Supplies test input that is the same on every run: a stream that fails at a set position, bytes
 * computed from a seed, hexadecimal in both directions and a sorted directory listing.
 */
#include "tests/securedoc/support/TestStreams.h"

#include <algorithm>
#include <filesystem>

#include "platform/SKVUtil.h"

namespace sekuvo::test {

TFailingSource::TFailingSource(const std::string& content, int64_t goodBytes, std::string message)
    : goodBytes_(goodBytes), message_(std::move(message)) {
  Fill(*this, content);
}

int32_t TFailingSource::Read(void* buffer, int32_t count) {
  // The position decides, so a read crossing the limit is cut short and the next one raises: with
  // goodBytes 10 and longer content, reads of 8 give 8, then 2, then the exception.
  if (Position() >= goodBytes_) throw Exception(message_);
  const int64_t room = goodBytes_ - Position();
  return TMemoryStream::Read(buffer, static_cast<int32_t>(std::min<int64_t>(count, room)));
}

std::string PatternBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the state's low bits repeat quickly; the lowest merely
    // alternates.
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // An odd last digit is dropped: "ABC" gives the single byte AB.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

std::vector<std::string> TemporaryFiles() {
  std::vector<std::string> files;
  const std::string dir = GetTempDirectory();
  if (dir.empty()) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace sekuvo::test
