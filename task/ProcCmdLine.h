// The process's command line as one text, the form the parameter parser reads.
//
// A POSIX program receives its arguments one by one; the parser takes one command-line text as
// on Windows, where a bare text beginning with "/" or "-" is a parameter name. The arguments
// are therefore joined by blanks with these rules:
// - the program path is always put in double quotes;
// - an argument that begins with "/" or "-" is a named parameter when the text up to its first
//   ":" holds no further "/" (so "/UnattendedExec", "-Subject:x" and "/KeyFile:/home/a/k.xml"
//   are named, also when the name is unknown, which the parser then reports); a value after
//   the colon that holds a blank or a tab is put in double quotes;
// - every other argument, such as "opgave.xml" or "/home/u/opgave.xml", is a parameter without
//   a name and is put in double quotes.
// Double quotes inside an argument cannot be passed on: the parser has no escape for them.
// Pure; any thread.
#pragma once

#include <string>
#include <vector>

namespace sekuvo {

// `arguments`: the program path first, then the arguments as the process received them.
std::string CommandLineFromArguments(const std::vector<std::string>& arguments);

}  // namespace sekuvo
