#include "task/ProcCmdLine.h"

namespace sekuvo {
namespace {

std::string InQuotes(const std::string& text) { return "\"" + text + "\""; }

bool IsNamedParameter(const std::string& argument) {
  if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return false;
  const size_t colon = argument.find(':');
  const std::string name = argument.substr(1, colon == std::string::npos ? colon : colon - 1);
  return name.find('/') == std::string::npos;
}

std::string NamedParameter(const std::string& argument) {
  const size_t colon = argument.find(':');
  if (colon == std::string::npos) return argument;
  const std::string value = argument.substr(colon + 1);
  if (value.find_first_of(" \t") == std::string::npos) return argument;
  return argument.substr(0, colon + 1) + InQuotes(value);
}

}  // namespace

std::string CommandLineFromArguments(const std::vector<std::string>& arguments) {
  std::string commandLine;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) commandLine += ' ';
    const std::string& argument = arguments[i];
    commandLine +=
        i > 0 && IsNamedParameter(argument) ? NamedParameter(argument) : InQuotes(argument);
  }
  return commandLine;
}

}  // namespace sekuvo
