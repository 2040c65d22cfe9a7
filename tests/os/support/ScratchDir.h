// A fresh directory for one test, removed with everything in it when the test ends, and
// environment variables set for the test's duration only.
#pragma once

#include <string>
#include <vector>

namespace sekuvo::os::test {

class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  // The directory, without a trailing separator.
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string Join(const std::string& name) const;
  // Creates the file `name` with `contents` and returns its path.
  std::string WriteFile(const std::string& name, const std::string& contents) const;
  // Creates the file `dir`/`name` with `contents` and returns its path.
  static std::string WriteIn(const std::string& dir, const std::string& name,
                             const std::string& contents);

 private:
  std::string path_;
};

// Sets (or, with `unset`, removes) an environment variable and restores it on destruction.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value, bool unset = false);
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

 private:
  std::string name_;
  bool hadValue_ = false;
  std::string oldValue_;
};

// Reads a whole file with the standard library, independent of the code under test.
std::string ReadFileContents(const std::string& path);

}  // namespace sekuvo::os::test
