// Built only into sanitizer builds: when a run is stopped from outside while its main window is
// open, the process ends with Qt's platform plugin still loaded, and two libraries it uses keep
// what they allocated for the process's life (the D-Bus library its connection's buffer,
// fontconfig its configuration). LeakSanitizer would report them at that exit; the suppression
// names only those libraries and is used quietly, so that the program's standard error stays
// what it is without sanitizers.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
