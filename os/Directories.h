// Listing and removing directories: what the mail transport needs to clear away the folders of
// earlier hand-overs. Any thread may call these; failures set the thread's last error.
#pragma once

#include <string>
#include <vector>

namespace sekuvo::os {

// The names of the entries of `dir` ("." and ".." left out), in no particular order.
bool ListDirectory(const std::string& dir, std::vector<std::string>& names);
// Removes an empty directory.
bool RemoveDirectory(const std::string& path);
// True when `path` is a directory itself, not a symbolic link to one.
bool IsRealDirectory(const std::string& path);

}  // namespace sekuvo::os
