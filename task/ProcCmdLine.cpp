#include "task/ProcCmdLine.h"

#include "os/Files.h"
#include "rtl/SysUtils.h"
#include "task/ComdLine.h"

namespace sekuvo {
namespace {

std::string InQuotes(const std::string& text) { return "\"" + text + "\""; }

// What the parser makes of an argument that holds a double quote, read on its own.
enum class TQuoting {
  kOneParameter,  // one parameter (or none) whose name and value hold no quote
  kRefused,       // a syntax error of the parser
  kStray,         // quote characters would stay in a value, or the blanks split it
};

TQuoting QuotingOf(const std::string& argument) {
  TCommandLineParameters parser;
  try {
    parser.Parse(argument);
  } catch (const ECommandLineParameters&) {
    return TQuoting::kRefused;
  }
  if (parser.Count() == 0) return TQuoting::kOneParameter;
  if (parser.Count() > 1 || parser.Strings(0).find('"') != std::string::npos) {
    return TQuoting::kStray;
  }
  return TQuoting::kOneParameter;
}

bool IsNamedParameter(const std::string& argument) {
  if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return false;
  const size_t colon = argument.find(':');
  const std::string name = argument.substr(1, colon == std::string::npos ? colon : colon - 1);
  // "/opgave.xml", a questionnaire directly under the root, is a file and not a name: one that
  // exists, or one whose name has a dot, which no parameter's name has (the run then says that
  // the questionnaire is not found, rather than that no parameter has that name).
  if (colon == std::string::npos && argument[0] == '/' &&
      (os::FileExists(argument) || name.find('.') != std::string::npos)) {
    return false;
  }
  // A name holds no blank either: "/a b:c" is one text, not the name "a b".
  return name.find_first_of("/ \t") == std::string::npos;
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
    if (i == 0) {
      // The parser could not read a double quote inside the path; nothing uses item 0's value.
      commandLine += InQuotes(StringReplaceAll(argument, "\"", ""));
    } else if (argument.find('"') == std::string::npos) {
      commandLine += IsNamedParameter(argument) ? NamedParameter(argument) : InQuotes(argument);
    } else {
      commandLine += argument;
      switch (QuotingOf(argument)) {
        case TQuoting::kOneParameter:
          continue;
        case TQuoting::kRefused:
          return commandLine;
        case TQuoting::kStray:
          // A lone quote after it: the parser reports the argument as an unbalanced quote.
          return commandLine + " \"";
      }
    }
  }
  return commandLine;
}

}  // namespace sekuvo
