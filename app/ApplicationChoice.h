// The one place where the user-interface back end of this platform is chosen, given for each
// platform by a source of its own (app/posix/, app/windows/) that CMake picks: the windowed
// application when windows can be shown here, else the headless one, which still does a
// calling program's job and writes its result file. Called once by main, before the task.
#pragma once

#include <memory>

#include "rtl/Application.h"

namespace sekuvo {

// `argc` and `argv` are those of main, which must outlive the application.
std::unique_ptr<TApplication> ChooseApplication(int& argc, char** argv);

}  // namespace sekuvo
