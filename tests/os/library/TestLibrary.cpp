// A tiny shared library that the dynamic-library tests load.
extern "C" int SekuvoTestAnswer() { return 42; }
