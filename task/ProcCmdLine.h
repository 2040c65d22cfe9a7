// The process's command line as one text, the form the parameter parser reads.
//
// A POSIX program receives its arguments one by one; the parser takes one command-line text as
// on Windows, where a bare text beginning with "/" or "-" is a parameter name and double quotes
// group a text with blanks. The arguments are therefore joined by blanks with these rules:
// - the program path is always put in double quotes (without any double quote of its own);
// - an argument that holds a double quote is Windows quoting and reaches the parser as written,
//   so that the parser's own rules apply to it: '"/LogFile:x"' (quotes around the whole pair) is
//   a parameter without a name, '/Subject:"Mijn opgave"' is the named pair, '"Subject":abc' is
//   named too. When the parser refuses the argument (an unbalanced quote, a quoted and an
//   unquoted text in one parameter, a colon without a name), the command line ends with it, so
//   that the parser reports that refusal and not a fault in a later argument. An argument that
//   the parser would not read as one parameter free of quote characters (a quote inside a
//   word, a blank outside the quotes) is reported as UnbalancedDblQuotes the same way: no value
//   ever keeps a stray quote;
// - an argument that begins with "/" or "-" is a named parameter when the text up to its first
//   ":" holds no further "/" (so "/UnattendedExec", "-Subject:x" and "/KeyFile:/home/a/k.xml"
//   are named, also when the name is unknown, which the parser then reports); a value after
//   the colon that holds a blank or a tab is put in double quotes. An absolute path without a
//   ":" that names an existing file ("/opgave.xml") is not a name but a file;
// - every other argument, such as "opgave.xml" or "/home/u/opgave.xml", is a parameter without
//   a name and is put in double quotes.
// Reads the file system for the rule on existing files; any thread.
#pragma once

#include <string>
#include <vector>

namespace sekuvo {

// `arguments`: the program path first, then the arguments as the process received them.
std::string CommandLineFromArguments(const std::vector<std::string>& arguments);

}  // namespace sekuvo
