// The Qt back end of the application interface as a module that the program loads at run time
// (<program dir>/../lib/sekuvo/), only when windows can be shown: a headless run never loads a
// Qt library, and the program starts on a machine without Qt.
//
// The module holds the user interface and links Qt; it leaves the program's own units to the
// program, which exports them, so that both share one task, one log and one application object.
// This header includes no Qt header: the program reads it too.
// The program loads the module and calls its entry point on the main thread, which then runs the
// Qt application.
#pragma once

namespace sekuvo {

class TApplication;

// The module's file name in the program's library directory, and its one entry point.
inline constexpr char kQtModuleFileName[] = "sekuvo-qt.so";
inline constexpr char kQtModuleEntry[] = "SekuvoCreateQtApplication";

// The entry point: a new Qt application for `argc` and `argv` of main (which must outlive it),
// owned by the caller; nullptr when Qt cannot start.
using TQtModuleEntry = TApplication* (*)(int& argc, char** argv);

}  // namespace sekuvo
