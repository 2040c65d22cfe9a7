// Drives the Windows program's windows as a person at the keyboard would, for the tests that run
// it under Wine: it finds a top-level window by its title, brings it to the front and types.
//
//   windriver wait TITLE [MS]           waits until a visible window titled TITLE is there
//   windriver gone TITLE [MS]           waits until no visible window is titled TITLE
//   windriver keys TITLE KEY...         brings TITLE to the front and presses each KEY: a
//                                       letter or digit, Enter, Escape, Tab, Space, F1, Up,
//                                       Down, or one of them after "Alt+" or "Shift+"
//   windriver type TITLE TEXT           brings TITLE to the front and types TEXT, character by
//                                       character
//   windriver text TITLE ITEM           prints the text of the dialog item with id ITEM
//   windriver click TITLE ITEM          clicks the button with id ITEM, as the mouse does
//   windriver titles                    prints the titles of the visible top-level windows
// A TITLE that starts with "~" stands for every title that holds the rest ("~%": a title that
// shows a percentage). Titles and output are UTF-8. Exit code 0 on success, 1 when the window is
// not there in time (10 s unless MS is given), 2 on bad usage.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/windows/tools/WideText.h"

namespace {

constexpr DWORD kDefaultTimeoutMs = 10000;
constexpr DWORD kPollMs = 50;
// Time for the window to take a key before the next one.
constexpr DWORD kKeyPauseMs = 60;

using sekuvo::test::Utf8;
using sekuvo::test::Wide;

std::wstring TitleOf(HWND window) {
  wchar_t title[512] = {};
  GetWindowTextW(window, title, 512);
  return title;
}

struct Search {
  std::wstring title;
  HWND found = nullptr;
  std::vector<std::wstring> titles;
};

BOOL CALLBACK Visit(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<Search*>(context);
  if (!IsWindowVisible(window)) return TRUE;
  const std::wstring title = TitleOf(window);
  search.titles.push_back(title);
  const bool matches = search.title.starts_with(L'~')
                           ? title.find(search.title.substr(1)) != std::wstring::npos
                           : title == search.title;
  if (search.found == nullptr && matches) search.found = window;
  return TRUE;
}

HWND FindVisible(const std::wstring& title) {
  Search search;
  search.title = title;
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitFor(const std::wstring& title, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (HWND window = FindVisible(title)) return window;
    if (GetTickCount64() >= deadline) return nullptr;
    Sleep(kPollMs);
  }
}

void Press(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

// The virtual key of a key name; 0 when there is none.
WORD KeyOf(const std::string& name) {
  static const struct {
    const char* name;
    WORD key;
  } kNamed[] = {{"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},  {"Space", VK_SPACE},
                {"F1", VK_F1},        {"Up", VK_UP},         {"Down", VK_DOWN}};
  for (const auto& named : kNamed) {
    if (name == named.name) return named.key;
  }
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    return static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0])));
  }
  return 0;
}

bool Type(const std::string& chord) {
  WORD modifier = 0;
  std::string key = chord;
  if (chord.rfind("Alt+", 0) == 0) {
    modifier = VK_MENU;
    key = chord.substr(4);
  } else if (chord.rfind("Shift+", 0) == 0) {
    modifier = VK_SHIFT;
    key = chord.substr(6);
  }
  const WORD code = KeyOf(key);
  if (code == 0) return false;
  if (modifier != 0) Press(modifier, true);
  Press(code, true);
  Press(code, false);
  if (modifier != 0) Press(modifier, false);
  Sleep(kKeyPauseMs);
  return true;
}

void TypeCharacter(wchar_t character) {
  INPUT inputs[2] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = static_cast<WORD>(character);
    input.ki.dwFlags = KEYEVENTF_UNICODE;
  }
  inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
  SendInput(2, inputs, sizeof(INPUT));
  Sleep(kKeyPauseMs / 4);
}

int Usage() {
  std::fprintf(stderr, "usage: windriver wait|gone|keys|text|titles ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  if (command == "titles") {
    Search search;
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    for (const std::wstring& title : search.titles) std::printf("%s\n", Utf8(title).c_str());
    return 0;
  }
  if (args.size() < 2) return Usage();
  const std::wstring title = Wide(args[1]);
  if (command == "wait" || command == "gone") {
    const DWORD timeout = args.size() > 2 ? std::stoul(args[2]) : kDefaultTimeoutMs;
    if (command == "wait") return WaitFor(title, timeout) != nullptr ? 0 : 1;
    const ULONGLONG deadline = GetTickCount64() + timeout;
    while (FindVisible(title) != nullptr) {
      if (GetTickCount64() >= deadline) return 1;
      Sleep(kPollMs);
    }
    return 0;
  }
  HWND window = WaitFor(title, kDefaultTimeoutMs);
  if (window == nullptr) return 1;
  if (command == "keys") {
    SetForegroundWindow(window);
    Sleep(kKeyPauseMs);
    for (size_t index = 2; index < args.size(); ++index) {
      if (!Type(args[index])) return Usage();
    }
    return 0;
  }
  if (command == "type" && args.size() == 3) {
    SetForegroundWindow(window);
    Sleep(kKeyPauseMs);
    for (wchar_t character : Wide(args[2])) TypeCharacter(character);
    return 0;
  }
  if (command == "click" && args.size() == 3) {
    HWND item = GetDlgItem(window, std::stoi(args[2]));
    if (item == nullptr) return 1;
    SetForegroundWindow(window);
    PostMessageW(item, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == "text" && args.size() == 3) {
    HWND item = GetDlgItem(window, std::stoi(args[2]));
    if (item == nullptr) return 1;
    std::printf("%s\n", Utf8(TitleOf(item)).c_str());
    return 0;
  }
  return Usage();
}
