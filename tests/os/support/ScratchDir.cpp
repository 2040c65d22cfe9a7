/*
 * Gives tests a temporary directory, scoped environment variables and plain file access.
 * Constructors make the change and destructors undo it, so the effect lasts as long as the object.
 */
#include "tests/os/support/ScratchDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sekuvo::os::test {

ScratchDir::ScratchDir() {
  // mkdtemp replaces the X characters inside this buffer, so the string holds the real name
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "sekuvo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a scratch directory";
  // The real path, so that it compares equal to what the system reports for it.
  path_ = std::filesystem::weakly_canonical(pattern).string();
}

ScratchDir::~ScratchDir() {
  // The error_code overloads report file system errors here instead of throwing out of a
  // destructor.
  std::error_code ignored;
  // Entries a test made unreadable are made accessible again so that they can be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::Join(const std::string& name) const { return path_ + "/" + name; }

std::string ScratchDir::WriteFile(const std::string& name, const std::string& contents) const {
  return WriteIn(path_, name, contents);
}

std::string ScratchDir::WriteIn(const std::string& dir, const std::string& name,
                                const std::string& contents) {
  std::string file = dir + "/" + name;
  // The directory must exist already. The stream is flushed and closed on return, before the
  // caller uses the path.
  std::ofstream out(file, std::ios::binary);
  out << contents;
  return file;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value, bool unset)
    : name_(std::move(name)) {
  // Copied before the change, as setenv may invalidate the pointer; hadValue_ tells an empty
  // variable from an absent one.
  if (const char* old = getenv(name_.c_str())) {
    hadValue_ = true;
    oldValue_ = old;
  }
  if (unset) {
    unsetenv(name_.c_str());
  } else {
    setenv(name_.c_str(), value.c_str(), 1);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  if (hadValue_) {
    setenv(name_.c_str(), oldValue_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

}  // namespace sekuvo::os::test
