// Directory listing and removal with opendir/readdir and rmdir.
#include "os/Directories.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "os/posix/PosixSupport.h"

namespace sekuvo::os {

bool ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  // Cleared before the open, so a directory that cannot be opened leaves an empty list, not the
  // caller's old names.
  names.clear();
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) {
    posix::SetLastErrorForPath(dir);
    return false;
  }
  while (const dirent* entry = readdir(stream)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(stream);
  return true;
}

bool RemoveDirectory(const std::string& path) {
  // rmdir removes only an empty directory; one with entries fails and stays as it was.
  if (rmdir(path.c_str()) == 0) return true;
  posix::SetLastErrorForPath(path);
  return false;
}

bool IsRealDirectory(const std::string& path) {
  struct stat info {};
  // lstat does not follow a symbolic link, so a link to a directory gives false, as does a missing
  // path.
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace sekuvo::os
