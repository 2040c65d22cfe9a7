#include "tests/support/ScratchDir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace sekuvo::test {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sekuvo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  path_ = std::filesystem::canonical(pattern).string();
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A test may have taken the rights to the directory away; it is removed all the same.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::MakeDirs(const std::string& relative) const {
  std::filesystem::create_directories(At(relative));
}

std::string ScratchDir::WriteFile(const std::string& relative, const std::string& content) const {
  WriteFileContents(At(relative), content);
  return At(relative);
}

std::string ScratchDir::PlaceFile(const std::string& relative, const std::string& content) const {
  std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
  return WriteFile(relative, content);
}

std::string ScratchDir::ReadFile(const std::string& relative) const {
  return ReadFileContents(At(relative));
}

void WriteFileContents(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value, bool unset)
    : name_(std::move(name)) {
  if (const char* old = getenv(name_.c_str())) {
    old_ = old;
    hadOld_ = true;
  }
  if (unset) {
    unsetenv(name_.c_str());
  } else {
    setenv(name_.c_str(), value.c_str(), 1);
  }
}

ScopedEnv::~ScopedEnv() {
  if (hadOld_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) : old_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ignored;
  std::filesystem::current_path(old_, ignored);
}

}  // namespace sekuvo::test
