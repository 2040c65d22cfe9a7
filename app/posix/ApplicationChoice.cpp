// On POSIX the windows are the Qt back end, a module beside the program loaded at run time, so
// that the program starts and does a calling program's job where Qt is missing.
#include "app/ApplicationChoice.h"

#include <cstdio>
#include <string>

#include "os/Display.h"
#include "os/Files.h"
#include "os/System.h"
#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "rtl/HeadlessApplication.h"
#include "rtl/SysUtils.h"
#include "ui/qt/QtModule.h"

namespace sekuvo {
namespace {

// The Qt application from the back-end module beside the program, or nullptr with the reason in
// `failure`. The module stays loaded for the life of the process.
std::unique_ptr<TApplication> LoadQtApplication(int& argc, char** argv, std::string& failure) {
  const std::string path =
      os::ProgramDirectory() + "../lib/sekuvo/" + std::string(kQtModuleFileName);
  const os::LibraryHandle module = os::LoadLibrary(path);
  const auto entry = reinterpret_cast<TQtModuleEntry>(
      module != nullptr ? os::GetProcAddress(module, kQtModuleEntry) : nullptr);
  if (entry == nullptr) {
    failure = os::LastLibraryErrorDetail();
    return nullptr;
  }
  std::unique_ptr<TApplication> application(entry(argc, argv));
  if (!application) failure = "Qt";
  return application;
}

}  // namespace

std::unique_ptr<TApplication> ChooseApplication(int& argc, char** argv) {
  if (os::DisplayAvailable()) {
    std::string failure;
    if (auto application = LoadQtApplication(argc, argv, failure)) return application;
    const std::string text = Format(LoadResString(kSWindowsNotLoaded), {failure});
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  return std::make_unique<THeadlessApplication>();
}

}  // namespace sekuvo
