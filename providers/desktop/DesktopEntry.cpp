/*
 * Finds the desktop file of the default mailto: program and turns its Exec line into an argument
 * list. DefaultMailHandler asks xdg-mime for the file's id, looks it up in the application folders
 * and hands the first readable match to ReadDesktopFile. That function takes the command through
 * SplitExec and marks the handler as sandboxed if the file's path, its keys or the program itself
 * point to Flatpak or Snap. An empty result means that no usable handler was found.
 */
#include "providers/desktop/DesktopEntry.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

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

// An argument without its field codes: a whole-argument code (%f, %u, %i, ...) removes the
// argument, "%%" is a percent sign, any other code inside an argument is dropped.
bool WithoutFieldCodes(const std::string& arg, std::string& result) {
  result.clear();
  if (arg.size() == 2 && arg[0] == '%' && arg[1] != '%') return false;
  // "--to=%u" becomes "--to=", "50%%" becomes "50%", and a single percent sign at the end is
  // dropped.
  for (size_t i = 0; i < arg.size(); ++i) {
    if (arg[i] != '%') {
      result += arg[i];
    } else if (i + 1 < arg.size() && arg[++i] == '%') {
      result += '%';
    }
  }
  return true;
}

bool IsSandboxLauncher(const std::string& program) {
  const std::string name = BaseName(program);
  // rfind with position 0 matches only at the start of the path.
  return name == "flatpak" || name == "snap" || program.rfind("/snap/", 0) == 0;
}

bool InSandboxExports(const std::string& path) {
  return path.find("/flatpak/exports/") != std::string::npos ||
         path.find("/snapd/desktop/") != std::string::npos;
}

}  // namespace

// Undoes two layers of quoting in turn: first the string escapes of the file format, then the
// quotes of the command line. Field codes go last, once the arguments are separate, so `mailer
// "%u" -x` gives "mailer" and "-x".
std::vector<std::string> SplitExec(const std::string& value) {
  const std::string text = Unescaped(value);
  std::vector<std::string> args;
  std::string arg;
  // Tells an empty quoted argument (""), which is kept, from a mere run of blanks.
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
        // Inside quotes a backslash makes the next character literal, so \" does not end the
        // argument; outside quotes it is an ordinary character.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        arg += text[i];
      }
      // The empty list makes ReadDesktopFile reject the whole file.
      if (i == text.size()) return {};  // no closing quote
    } else {
      inArg = true;
      arg += c;
    }
  }
  if (inArg) args.push_back(arg);
  std::vector<std::string> command;
  for (const std::string& each : args) {
    std::string kept;
    if (WithoutFieldCodes(each, kept)) command.push_back(kept);
  }
  return command;
}

std::optional<MailHandler> ReadDesktopFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  MailHandler handler{path, {}, InSandboxExports(path)};
  bool inEntry = false;
  for (std::string line; std::getline(in, line);) {
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Other groups may have an Exec key of their own, which must not replace the main one.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trimmed(line.substr(0, equals));
    const std::string value = Trimmed(line.substr(equals + 1));
    if (key == "Exec") handler.exec = SplitExec(value);
    // The presence of the key is enough; its value is not looked at.
    if (key == "X-Flatpak" || key == "X-SnapInstanceName") handler.sandboxed = true;
  }
  // Must come before the launcher test, which reads the first argument.
  if (handler.exec.empty()) return std::nullopt;
  if (IsSandboxLauncher(handler.exec[0])) handler.sandboxed = true;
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
