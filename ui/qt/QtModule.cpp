// The entry point of the Qt back end module (ui/QtModule.h).
#include "ui/qt/QtModule.h"

#include <exception>
#include <type_traits>

#include "ui/qt/QtApplication.h"

extern "C" __attribute__((visibility("default"))) sekuvo::TApplication* SekuvoCreateQtApplication(
    int& argc, char** argv) {
  try {
    return sekuvo::CreateQtApplication(argc, argv).release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The signature the program calls through.
static_assert(std::is_same_v<decltype(&SekuvoCreateQtApplication), sekuvo::TQtModuleEntry>);
