// A fresh directory for one test, removed with everything in it when the object goes, and
// environment variables and the current directory changed for the life of an object only.
// The directory's path is canonical (no symbolic links), so that it compares equal to what the
// system reports for it, for instance the current directory after changing into it.
//
// The objects belong to the test that makes them; the environment and the current directory
// are the process's, so they are changed from the test's thread while no other thread reads them.
#pragma once

#include <filesystem>
#include <string>

namespace sekuvo::test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory, without a trailing separator.
  const std::string& Path() const { return path_; }
  // `relative` inside the directory.
  std::string At(const std::string& relative) const { return path_ + "/" + relative; }

  void MakeDirs(const std::string& relative) const;
  // Writes `content` to `relative` (whose folder must exist) and returns its full path.
  std::string WriteFile(const std::string& relative, const std::string& content) const;
  // Creates the folders of `relative`, writes `content` to it and returns its full path.
  std::string PlaceFile(const std::string& relative, const std::string& content) const;
  std::string ReadFile(const std::string& relative) const;

 private:
  std::string path_;
};

// Writes and reads a whole file with the standard library, independent of the code under test.
void WriteFileContents(const std::string& path, const std::string& content);
std::string ReadFileContents(const std::string& path);

// How ScopedEnv sets a variable (`value` given) or removes it (`value` null). A test program
// whose framework reads the environment from a thread of its own names functions that take the
// lock that thread takes (Qt's, for Qt Test's watchdog), once, before the first ScopedEnv; the
// system's own functions otherwise.
using EnvironmentWriter = void (*)(const char* name, const char* value);
void SetEnvironmentWriter(EnvironmentWriter writer);

// Sets (or, with `unset`, removes) an environment variable for the life of the object and
// restores the old value after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value, bool unset = false);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool hadOld_ = false;
};

// Changes the current directory for the life of the object.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& dir);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace sekuvo::test
