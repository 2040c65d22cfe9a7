#include "TestStreams.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "platform/SKVUtil.h"

namespace sekuvo::testing {

int32_t TRefusingStream::Write(const void* buffer, int32_t count) {
  const int64_t room = std::max<int64_t>(limit_ - Position(), 0);
  return TMemoryStream::Write(buffer, static_cast<int32_t>(std::min<int64_t>(count, room)));
}

TFailingSource::TFailingSource(const std::string& content, int64_t goodBytes, std::string message)
    : goodBytes_(goodBytes), message_(std::move(message)) {
  Fill(*this, content);
}

int32_t TFailingSource::Read(void* buffer, int32_t count) {
  if (Position() >= goodBytes_) throw Exception(message_);
  const int64_t room = goodBytes_ - Position();
  return TMemoryStream::Read(buffer, static_cast<int32_t>(std::min<int64_t>(count, room)));
}

std::string ContentOf(TCustomMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

void Fill(TMemoryStream& stream, const std::string& content) {
  stream.Clear();
  stream.WriteBuffer(content.data(), static_cast<int32_t>(content.size()));
  stream.SetPosition(0);
}

std::string PatternBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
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

namespace {
constexpr const char* kHomeVariables[] = {
    "HOME",          "TMPDIR",         "XDG_CONFIG_HOME",  "XDG_STATE_HOME",
    "XDG_DATA_HOME", "XDG_CACHE_HOME", "SEKUVO_USER_HIVE", "SEKUVO_MACHINE_HIVE"};
}  // namespace

TScopedTestHome::TScopedTestHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sekuvo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw Exception("cannot make a test home");
  path_ = pattern;
  for (const char* name : kHomeVariables) {
    const char* old = getenv(name);
    saved_.emplace_back(name, old != nullptr ? old : std::string("\x01unset"));
  }
  setenv("HOME", path_.c_str(), 1);
  setenv("TMPDIR", path_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
  setenv("XDG_STATE_HOME", (path_ + "/state").c_str(), 1);
  setenv("XDG_DATA_HOME", (path_ + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (path_ + "/cache").c_str(), 1);
  setenv("SEKUVO_USER_HIVE", (path_ + "/user.reg").c_str(), 1);
  setenv("SEKUVO_MACHINE_HIVE", (path_ + "/machine.reg").c_str(), 1);
}

TScopedTestHome::~TScopedTestHome() {
  for (const auto& [name, value] : saved_) {
    if (value == "\x01unset") {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TScopedTestHome::TemporaryFiles() const {
  std::vector<std::string> files;
  const std::string dir = GetTempDirectory();
  if (dir.empty()) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace sekuvo::testing
