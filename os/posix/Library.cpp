// Dynamic libraries through dlopen, with the loader's failures turned into Windows codes.
#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "os/Errors.h"
#include "os/System.h"

namespace sekuvo::os {
namespace {

thread_local std::string lastDetail;

void RememberLoaderError() {
  const char* detail = dlerror();
  lastDetail = detail ? detail : "";
}

}  // namespace

LibraryHandle LoadLibrary(const std::string& path) {
  // The loader takes an empty name for the program itself, which is no library to load.
  if (path.empty()) {
    lastDetail = "no library name";
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  const bool isPath = path.find(kPathDelimiter) != std::string::npos;
  struct stat info {};
  if (isPath && stat(path.c_str(), &info) != 0) {
    lastDetail = path + ": no such file";
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  LibraryHandle library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library) return library;
  RememberLoaderError();
  // A named file that exists but does not load is not a library for this platform; a bare name
  // the loader could not resolve is a missing module.
  SetLastError(isPath ? kErrorBadExeFormat : kErrorModNotFound);
  return nullptr;
}

void* GetProcAddress(LibraryHandle library, const std::string& name) {
  if (!library) {
    SetLastError(kErrorInvalidHandle);
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(library, name.c_str());
  if (symbol) return symbol;
  RememberLoaderError();
  SetLastError(kErrorProcNotFound);
  return nullptr;
}

void FreeLibrary(LibraryHandle library) {
  if (library) dlclose(library);
}

std::string LastLibraryErrorDetail() { return lastDetail; }

}  // namespace sekuvo::os
