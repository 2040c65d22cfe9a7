// Built only into sanitizer builds: libgcrypt keeps one buffer of its jitter entropy collector,
// allocated when a key is first generated, for the life of the process and never frees it.
// LeakSanitizer would report it at every exit of a run that made a key; the suppression is
// used quietly, so that the program's standard error stays what it is without sanitizers.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_suppressions() { return "leak:libgcrypt.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
