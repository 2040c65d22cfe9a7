// sekuvo-office: the statistics office's tool for Sekuvo's secured questionnaires.
#include <iostream>
#include <string>
#include <vector>

#include "office/OfficeCmd.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return sekuvo::office::RunOfficeCommand(arguments, std::cout, std::cerr);
}
