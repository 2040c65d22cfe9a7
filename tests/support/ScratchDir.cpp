/*
 * Gives a test its own directory and puts the process's state back afterwards. The constructor
 * settles one canonical path, on which the file methods build, and the destructor removes the
 * tree. The destructors here ignore file system errors, since an exception leaving a destructor
 * would end the test program. A current-directory object that enters a scratch directory belongs
 * after it in the same scope, so that it is destroyed first and leaves before the removal.
 */
#include "tests/support/ScratchDir.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace sekuvo::test {

// A new directory sekuvo-test-<six random letters and digits> in the system's temporary
// directory, open to its owner only, as mkdtemp makes it.
ScratchDir::ScratchDir() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  // sizeof counts the closing zero: 37 in all, so the last valid index is 35.
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "sekuvo-test-";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    // False means the name already exists, and another is tried; other failures raise an
    // exception.
    if (!std::filesystem::create_directory(path)) continue;
    // The rights at creation depend on the process's umask, so they are set outright.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    path_ = std::filesystem::canonical(path).string();
    return;
  }
  throw std::runtime_error("cannot create a scratch directory");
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
  // An existing file is replaced, as std::ofstream truncates it on opening.
  WriteFileContents(At(relative), content);
  return At(relative);
}

std::string ScratchDir::PlaceFile(const std::string& relative, const std::string& content) const {
  // Folders that already exist are no error here.
  std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
  return WriteFile(relative, content);
}

std::string ScratchDir::ReadFile(const std::string& relative) const {
  return ReadFileContents(At(relative));
}

void WriteFileContents(const std::string& path, const std::string& content) {
  // Binary mode keeps line ends as they are; the temporary stream flushes and closes at the end of
  // the statement.
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The old directory is read before the change. If the change raises an exception, the destructor
// does not run and nothing needs restoring.
ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) : old_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ignored;
  std::filesystem::current_path(old_, ignored);
}

}  // namespace sekuvo::test
