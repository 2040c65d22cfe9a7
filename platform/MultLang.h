// Language modules and the look-up of every resource text.
//
// A language module is the text file "<program file>.<CODE>" beside the program (in the build
// tree) or in <program dir>/../share/sekuvo/ (installed), in the numbered-text format of the
// string table, optionally carrying window texts by name
// ("TMainForm.Caption"). While a module is loaded its texts take the place of the program's own;
// a text the module lacks comes from the program's string table. Loading replaces the module
// wholesale; readers see either the old or the new one. Any thread may call every function.
#pragma once

#include <cstdint>
#include <string>

namespace sekuvo {

// Loads the module of `code` beside the running program (see LoadLanguageModuleBeside).
bool LoadLanguageModule(const std::string& code);

// Loads "<programFileName with its extension replaced by .CODE>" (the suffix is appended when the
// file name has no extension), or the file of that name in <program dir>/../share/sekuvo/; when
// neither can be read, the code's first two characters are tried ("ENU" falls back to "EN"). Codes
// of more than four characters are refused. True when a module was loaded; otherwise the previous
// state stays.
bool LoadLanguageModuleBeside(const std::string& programFileName, const std::string& code);

// Why the last module asked for was not loaded: the files tried and the system's or the
// parser's reason (English, for the log).
std::string LanguageModuleRefusal();

// Drops the loaded module: the program's own texts apply again.
void UnloadLanguageModule();

// The code of the loaded module as its file is named ("EN" also when "ENU" fell back to it);
// empty while the program's own texts apply.
std::string LoadedLanguageCode();

// The text with number `id`: the loaded module's, else the program's own, else empty.
std::string LoadResString(uint32_t id);
// Part `index` (from 0) of the text `id`, a list of parts separated by "|"; empty when it has
// fewer parts.
std::string LoadResStringPart(uint32_t id, size_t index);

// The window text named `name` ("TMainForm.Caption") from the loaded module; empty when there is
// no module or it has no such text.
std::string LoadWindowText(const std::string& name);

}  // namespace sekuvo
