// Parses arbitrary text as a command line with a few registered names. A syntax error may raise
// ECommandLineParameters; anything else escaping, a crash, or a broken result is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rtl/SysUtils.h"
#include "task/ComdLine.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every item has a registered name or is numbered by its position.
void CheckItems(const sekuvo::TCommandLineParameters& params) {
  for (int i = 0; i < params.Count(); ++i) {
    const std::string name = params.Names(i);
    Check(params.KnownNames().IndexOf(name) >= 0 || name == sekuvo::IntToStr(i));
    Check(params.IsNamed(i) == (params.KnownNames().IndexOf(name) >= 0 && i < 40));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sekuvo::TCommandLineParameters params;
  for (const char* name : {"UnattendedExec", "Subject", "LogFile", "KeyFile", "UseMapi", "?"}) {
    params.KnownNames().Add(name);
  }
  params.SetDefault("Subject", "standaard");
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    params.Parse(text);
    Check(params.ErrorKind() == sekuvo::TCommandLineError::NoError);
  } catch (const sekuvo::ECommandLineParameters& e) {
    Check(e.ErrorKind() == params.ErrorKind());
    Check(e.ErrorKind() != sekuvo::TCommandLineError::NoError);
    Check(params.ErrorContext().size() <= 31);
    Check(e.Message() ==
          sekuvo::CommandLineErrorName(e.ErrorKind()) + ": " + params.ErrorContext());
  }
  CheckItems(params);
  if (params.Count() > 0) params.GetValueAt(params.Count() - 1);
  return 0;
}
