/*
 * Builds the program's version banner from its own version resource and keeps the text for the
 * whole process behind a mutex.
 */
#include "platform/ProgramBanner.h"

#include <mutex>

#include "os/System.h"
#include "platform/FVerInfo.h"
#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

std::string BuildProgramBanner() {
  TFileVersionInfo info;
  info.LoadFromFile(os::ProgramFileName());
  if (info.ErrorCode() != 0) return {};
  std::string name;
  TFileVersionStringBlocks& blocks = info.StringBlocks();
  if (blocks.Count() > 0) name = blocks[0].GetString(vsOriginalFilename);
  if (name.empty()) name = "Sekuvo";
  return name + " V" + IntToStr(info.FileMajor()) + "." + IntToStr(info.FileMinor()) + "." +
         IntToStr(info.FileRelease()) + "." + IntToStr(info.FileBuild());
}

}  // namespace

std::string GetProgramBanner() {
  static std::mutex mutex;
  static std::string banner;
  std::lock_guard lock(mutex);
  // An empty banner counts as not built, so a failed read is tried again on the next call.
  if (banner.empty()) banner = BuildProgramBanner();
  return banner;
}

}  // namespace sekuvo
