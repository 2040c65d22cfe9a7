// The parts of a path name: directory, file name and extension. Pure text work, the same on
// every platform but for the characters that end a directory part: the separators, and on
// Windows also the colon of a drive ("C:name.txt").
#include <string>
#include <string_view>

#include "os/Files.h"

namespace sekuvo::os {
namespace {

#ifdef _WIN32
constexpr std::string_view kDirectoryPartEnds = "\\/:";
#else
constexpr std::string_view kDirectoryPartEnds = "/";
#endif

size_t FileNameStart(const std::string& path) {
  const size_t delimiter = path.find_last_of(kDirectoryPartEnds);
  return delimiter == std::string::npos ? 0 : delimiter + 1;
}

// Position of the extension's dot in the file name part, or npos.
size_t ExtensionStart(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && dot >= FileNameStart(path) ? dot : std::string::npos;
}

}  // namespace

std::string ExtractFilePath(const std::string& path) { return path.substr(0, FileNameStart(path)); }

std::string ExtractFileName(const std::string& path) { return path.substr(FileNameStart(path)); }

std::string ExtractFileExt(const std::string& path) {
  const size_t dot = ExtensionStart(path);
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t dot = ExtensionStart(path);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& dir) {
  if (!dir.empty() && IsPathDelimiter(dir.back())) return dir;
  return dir + kPathDelimiter;
}

}  // namespace sekuvo::os
