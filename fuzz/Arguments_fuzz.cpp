// Joins arbitrary arguments (the input split at zero bytes) into a command line and parses it
// with the program's parameter names. The parse may fail with a syntax error; when it succeeds,
// no value may hold a double quote, and the program path must come back as item 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "task/ComdLine.h"
#include "task/ProcCmdLine.h"
#include "task/SKVParms.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> Arguments(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments = {"/usr/bin/sekuvo"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  arguments.push_back(current);
  return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string commandLine = sekuvo::CommandLineFromArguments(Arguments(data, size));
  sekuvo::TCommandLineParameters parser;
  for (const sekuvo::TCmdParamCfg& row : sekuvo::ParamTable()) parser.KnownNames().Add(row.Name);
  try {
    parser.Parse(commandLine);
  } catch (const sekuvo::ECommandLineParameters&) {
    return 0;
  }
  Check(parser.Count() >= 1 && parser.Strings(0) == "0=/usr/bin/sekuvo");
  for (int i = 0; i < parser.Count(); ++i) {
    Check(parser.Strings(i).find('"') == std::string::npos);
  }
  return 0;
}
