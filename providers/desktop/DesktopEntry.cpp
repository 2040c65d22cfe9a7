#include "providers/desktop/DesktopEntry.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <istream>

#include "providers/desktop/Launch.h"

namespace sekuvo::desktop {
namespace {

constexpr int kXdgMimeTimeoutMs = 5000;

// An unset variable and an empty one look the same to callers, so both get the defaults.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The folders that hold desktop files, most important first.
std::vector<std::string> ApplicationDirs() {
  std::string home = Env("XDG_DATA_HOME");
  if (home.empty()) home = Env("HOME") + "/.local/share";
  std::string dirs = Env("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  std::vector<std::string> result = {home + "/applications"};
  size_t start = 0;
  while (start < dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // Empty parts, as in "/a::/b", are skipped.
    if (end > start) result.push_back(dirs.substr(start, end - start) + "/applications");
    start = end + 1;
  }
  return result;
}

// The string escapes of a desktop file value: \s \n \t \r \\.
std::string Unescaped(const std::string& value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the end stays as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        text += ' ';
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      case '\\':
        text += '\\';
        break;
      default:
        // Unknown escapes keep their backslash, so \" reaches SplitExec intact and can still
        // escape a quote there.
        text += '\\';
        text += value[i];
    }
  }
  return text;
}

// One argument with its field codes expanded, appended to `command`: a whole-argument %i
// gives "--icon" and the icon (nothing without one), a whole-argument file or URL code
// removes the argument; inside an argument %c and %k stand for their values, "%%" for a
// percent sign, and every other code for nothing.
void AppendExpanded(const std::string& arg, const FieldValues& fields,
                    std::vector<std::string>& command) {
  if (arg.size() == 2 && arg[0] == '%' && arg[1] != '%' && arg[1] != 'c' && arg[1] != 'k') {
    if (arg[1] == 'i' && !fields.icon.empty()) {
      command.push_back("--icon");
      command.push_back(fields.icon);
    }
    return;
  }
  std::string result;
  for (size_t i = 0; i < arg.size(); ++i) {
    if (arg[i] != '%') {
      result += arg[i];
    } else if (++i < arg.size()) {
      if (arg[i] == '%') result += '%';
      if (arg[i] == 'c') result += fields.name;
      if (arg[i] == 'k') result += fields.desktopFile;
    }
  }
  command.push_back(result);
}

// The language forms a localised key is looked up under, best first: for "nl_BE.UTF-8@euro"
// nl_BE@euro, nl_BE, nl@euro, nl (the desktop-entry format's order).
std::vector<std::string> LocaleForms() {
  std::string locale = Env("LC_ALL");
  if (locale.empty()) locale = Env("LC_MESSAGES");
  if (locale.empty()) locale = Env("LANG");
  std::string modifier;
  if (const size_t at = locale.find('@'); at != std::string::npos) {
    modifier = locale.substr(at);
    locale.erase(at);
  }
  if (const size_t dot = locale.find('.'); dot != std::string::npos) locale.erase(dot);
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  const std::string language = locale.substr(0, locale.find('_'));
  std::vector<std::string> forms;
  for (const std::string& form : {locale + modifier, locale, language + modifier, language}) {
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
  }
  return forms;
}

// The position of the program in `exec`: after an "env" with its options and assignments.
size_t ProgramIndex(const std::vector<std::string>& exec) {
  size_t at = 0;
  if (!exec.empty() && BaseName(exec[0]) == "env") {
    at = 1;
    while (at < exec.size() &&
           (exec[at].find('=') != std::string::npos || exec[at].rfind('-', 0) == 0)) {
      ++at;
    }
  }
  return at;
}

// The first argument from `from` on that is not an option of `flatpak run` or `snap run`.
std::string FirstOperand(const std::vector<std::string>& exec, size_t from) {
  for (size_t i = from; i < exec.size(); ++i) {
    if (exec[i].rfind('-', 0) != 0) return exec[i];
  }
  return {};
}

std::string OptionValue(const std::vector<std::string>& exec, const std::string& option) {
  for (const std::string& arg : exec) {
    if (arg.rfind(option + "=", 0) == 0) return arg.substr(option.size() + 1);
  }
  return {};
}

// The sandbox the command runs in and the program it runs there, from the command itself:
// `flatpak run [options] APPID`, `snap run [options] NAME[.APP]`, `/snap/bin/NAME[.APP]`.
void ReadCommand(MailHandler& handler) {
  const size_t at = ProgramIndex(handler.exec);
  if (at >= handler.exec.size()) return;
  const std::string& program = handler.exec[at];
  const bool run = at + 1 < handler.exec.size() && handler.exec[at + 1] == "run";
  handler.program = BaseName(program);
  if (BaseName(program) == "flatpak" && run) {
    handler.sandbox = {SandboxKind::kFlatpak, FirstOperand(handler.exec, at + 2)};
  } else if (BaseName(program) == "snap" && run) {
    handler.sandbox = {SandboxKind::kSnap, FirstOperand(handler.exec, at + 2)};
  } else if (program.rfind("/snap/bin/", 0) == 0) {
    handler.sandbox = {SandboxKind::kSnap, BaseName(program)};
  } else {
    return;
  }
  std::string& id = handler.sandbox.appId;
  if (handler.sandbox.kind == SandboxKind::kFlatpak) {
    // The Flatpak's own command when the entry names one, else the last part of its id.
    handler.program = OptionValue(handler.exec, "--command");
    if (handler.program.empty()) handler.program = id.substr(id.rfind('.') + 1);
  } else {
    // A Snap's application is NAME.APP, or NAME alone for the application named as the Snap.
    const size_t dot = id.find('.');
    handler.program = dot == std::string::npos ? id : id.substr(dot + 1);
    id = id.substr(0, dot);
  }
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The keys of the file's [Desktop Entry] group, in file order.
std::vector<std::pair<std::string, std::string>> EntryKeys(std::istream& in) {
  std::vector<std::pair<std::string, std::string>> keys;
  bool inEntry = false;
  for (std::string line; std::getline(in, line);) {
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const size_t equals = line.find('=');
    if (inEntry && equals != std::string::npos) {
      keys.emplace_back(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
    }
  }
  return keys;
}

}  // namespace

bool MailHandler::IsMailProgram() const {
  return std::find(categories.begin(), categories.end(), "Email") != categories.end();
}

std::vector<std::string> SplitExec(const std::string& value, const FieldValues& fields) {
  const std::string text = Unescaped(value);
  std::vector<std::string> args;
  std::string arg;
  bool inArg = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      if (inArg) args.push_back(arg);
      arg.clear();
      inArg = false;
    } else if (c == '"') {
      inArg = true;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        arg += text[i];
      }
      if (i == text.size()) return {};  // no closing quote
    } else {
      inArg = true;
      arg += c;
    }
  }
  if (inArg) args.push_back(arg);
  std::vector<std::string> command;
  for (const std::string& each : args) AppendExpanded(each, fields, command);
  return command;
}

std::optional<MailHandler> ReadDesktopFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  const auto keys = EntryKeys(in);
  const auto valueOf = [&](const std::string& key) -> const std::string* {
    for (const auto& [name, value] : keys) {
      if (name == key) return &value;
    }
    return nullptr;
  };
  const std::string* exec = valueOf("Exec");
  if (exec == nullptr) return std::nullopt;
  FieldValues fields{"", "", path};
  if (const std::string* icon = valueOf("Icon")) fields.icon = Unescaped(*icon);
  std::vector<std::string> nameKeys;
  for (const std::string& form : LocaleForms()) nameKeys.push_back("Name[" + form + "]");
  nameKeys.emplace_back("Name");
  for (const std::string& key : nameKeys) {
    if (const std::string* name = valueOf(key)) {
      fields.name = Unescaped(*name);
      break;
    }
  }
  MailHandler handler{path, SplitExec(*exec, fields), {}, {}, {}};
  if (handler.exec.empty()) return std::nullopt;
  if (const std::string* categories = valueOf("Categories")) {
    handler.categories = Split(*categories, ';');
  }
  ReadCommand(handler);
  if (handler.program.empty()) return std::nullopt;
  // The sandbox's own keys name it also where the command does not show it.
  if (const std::string* id = valueOf("X-Flatpak"); id != nullptr && !id->empty()) {
    handler.sandbox = {SandboxKind::kFlatpak, *id};
  } else if (const std::string* snap = valueOf("X-SnapInstanceName");
             snap != nullptr && !snap->empty()) {
    handler.sandbox = {SandboxKind::kSnap, *snap};
  }
  return handler;
}

std::optional<MailHandler> DefaultMailHandler() {
  std::string id;
  if (!RunForOutput({"xdg-mime", "query", "default", "x-scheme-handler/mailto"}, id,
                    kXdgMimeTimeoutMs)) {
    return std::nullopt;
  }
  id = Trimmed(id);
  // The id is joined to folder names below, so a slash could lead out of them.
  if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
  // A desktop file id "vendor-name.desktop" may also live as vendor/name.desktop.
  std::vector<std::string> names = {id};
  const size_t dash = id.find('-');
  // Only the first dash is replaced: "kde-mail-app.desktop" gives "kde/mail-app.desktop".
  if (dash != std::string::npos) names.push_back(id.substr(0, dash) + "/" + id.substr(dash + 1));
  for (const std::string& dir : ApplicationDirs()) {
    for (const std::string& name : names) {
      const std::string path = dir + "/" + name;
      if (access(path.c_str(), R_OK) != 0) continue;
      // The first readable file decides, even if it yields no handler, so a file in the user's own
      // folder hides a system one of the same name.
      return ReadDesktopFile(path);
    }
  }
  return std::nullopt;
}

}  // namespace sekuvo::desktop
