// Program entry: chooses the user-interface back end and runs the one task of this run.
#include <cstdio>

#include "task/SKVLog.h"

int main() {
  std::printf("%s\n", sekuvo::GetProgramBanner().c_str());
  return 0;
}
