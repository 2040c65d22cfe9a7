// Drives the Windows program's windows as a person at the keyboard would, for the tests that run
// it under Wine: it finds a top-level window by its title, brings it to the front and types; and
// it lists a window's controls as a screen reader meets them.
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
//   windriver controls TITLE            lists the window's controls as a screen reader meets
//                                       them (see ListControls)
// A TITLE that starts with "~" stands for every title that holds the rest ("~%": a title that
// shows a percentage). Titles and output are UTF-8. Exit code 0 on success, 1 when the window is
// not there in time (10 s unless MS is given), 2 on bad usage.
#include <windows.h>
// clang-format off
#include <commctrl.h>
#include <oleacc.h>
// clang-format on

#include <algorithm>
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

// ---- The controls as a screen reader reads them ----------------------------------------------

// What kind of control a standard window is, by its class and style: what the system's
// accessibility proxies derive a control's role from.
const char* KindOf(HWND control) {
  wchar_t name[64] = {};
  GetClassNameW(control, name, 64);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  if (_wcsicmp(name, L"Button") == 0) {
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        return "button";
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return "checkbox";
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return "radio";
      case BS_GROUPBOX:
        return "group";
      default:
        return "other";
    }
  }
  if (_wcsicmp(name, L"Static") == 0) {
    switch (style & SS_TYPEMASK) {
      case SS_ICON:
      case SS_BITMAP:
      case SS_ENHMETAFILE:
        return "picture";
      case SS_ETCHEDHORZ:
      case SS_ETCHEDVERT:
        return "separator";
      case SS_ETCHEDFRAME:
        return "frame";
      default:
        return "label";
    }
  }
  if (_wcsicmp(name, L"Edit") == 0) return (style & ES_MULTILINE) != 0 ? "memo" : "edit";
  if (_wcsicmp(name, L"ComboBox") == 0) return "combobox";
  if (_wcsicmp(name, PROGRESS_CLASSW) == 0) return "progressbar";
  return "other";
}

// The accessibility role's name; the number for one without a name here.
std::string RoleName(long role) {
  static const struct {
    long role;
    const char* name;
  } kRoles[] = {{ROLE_SYSTEM_CLIENT, "client"},           {ROLE_SYSTEM_TEXT, "text"},
                {ROLE_SYSTEM_STATICTEXT, "statictext"},   {ROLE_SYSTEM_PUSHBUTTON, "pushbutton"},
                {ROLE_SYSTEM_CHECKBUTTON, "checkbutton"}, {ROLE_SYSTEM_RADIOBUTTON, "radiobutton"},
                {ROLE_SYSTEM_COMBOBOX, "combobox"},       {ROLE_SYSTEM_PROGRESSBAR, "progressbar"},
                {ROLE_SYSTEM_GROUPING, "grouping"},       {ROLE_SYSTEM_GRAPHIC, "graphic"},
                {ROLE_SYSTEM_SEPARATOR, "separator"}};
  for (const auto& known : kRoles) {
    if (known.role == role) return known.name;
  }
  return std::to_string(role);
}

// The text a control shows, asked of the control itself: GetWindowTextW does not ask a window of
// another process, and an edit keeps its text outside the window's own title.
std::wstring TextOf(HWND control) {
  constexpr UINT kAnswerMs = 5000;
  DWORD_PTR length = 0;
  SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &length);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, kAnswerMs, &copied);
  text.resize(std::min<size_t>(copied, length));
  return text;
}

// One line of a text field: tabs and line breaks become spaces.
std::string Field(const std::wstring& text) {
  std::string field = Utf8(text);
  for (char& c : field) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return field;
}

std::wstring Taken(BSTR text) {
  std::wstring taken = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return taken;
}

// What the accessibility interface says of a control's client object: role, name, description
// and state; empty fields where it says nothing.
struct Accessible {
  std::string role;
  std::string name;
  std::string description;
  std::string state;
};

Accessible AccessibleOf(HWND control) {
  Accessible found;
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, OBJID_CLIENT, IID_IAccessible,
                                        reinterpret_cast<void**>(&object)))) {
    return found;
  }
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT value{};
  if (object->get_accRole(self, &value) == S_OK && value.vt == VT_I4) {
    found.role = RoleName(value.lVal);
  }
  VariantClear(&value);
  if (object->get_accState(self, &value) == S_OK && value.vt == VT_I4) {
    char state[16];
    std::snprintf(state, sizeof state, "%lx", static_cast<unsigned long>(value.lVal));
    found.state = state;
  }
  VariantClear(&value);
  BSTR text = nullptr;
  if (object->get_accName(self, &text) == S_OK) found.name = Field(Taken(text));
  text = nullptr;
  if (object->get_accDescription(self, &text) == S_OK) found.description = Field(Taken(text));
  object->Release();
  return found;
}

// Prints one line per control of `window`, in its children's order (the tab and reading order),
// with tab-separated fields: item id, class, kind (KindOf), window text, flags ("tabstop",
// "visible", "enabled", "focused", comma-separated), left and top in the window's client area,
// then the accessibility role, name, description and state (hexadecimal), the help context id,
// and a progress bar's position (empty for other controls).
void ListControls(HWND window) {
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
  for (HWND control = GetWindow(window, GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    std::string flags;
    const auto flag = [&flags](bool set, const char* name) {
      if (!set) return;
      if (!flags.empty()) flags += ',';
      flags += name;
    };
    flag((style & WS_TABSTOP) != 0, "tabstop");
    flag(IsWindowVisible(control) != FALSE, "visible");
    flag(IsWindowEnabled(control) != FALSE, "enabled");
    flag(control == thread.hwndFocus, "focused");
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    const char* kind = KindOf(control);
    const std::string position = std::string(kind) == "progressbar"
                                     ? std::to_string(SendMessageW(control, PBM_GETPOS, 0, 0))
                                     : std::string();
    const Accessible accessible = AccessibleOf(control);
    std::printf("%d\t%s\t%s\t%s\t%s\t%ld\t%ld\t%s\t%s\t%s\t%s\t%lu\t%s\n", GetDlgCtrlID(control),
                Utf8(className).c_str(), kind, Field(TextOf(control)).c_str(), flags.c_str(),
                static_cast<long>(place.left), static_cast<long>(place.top),
                accessible.role.c_str(), accessible.name.c_str(), accessible.description.c_str(),
                accessible.state.c_str(),
                static_cast<unsigned long>(GetWindowContextHelpId(control)), position.c_str());
  }
}

int Usage() {
  std::fprintf(stderr, "usage: windriver wait|gone|keys|type|text|click|controls|titles ...\n");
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
  if (command == "controls" && args.size() == 2) {
    CoInitialize(nullptr);
    ListControls(window);
    CoUninitialize();
    return 0;
  }
  if (command == "text" && args.size() == 3) {
    HWND item = GetDlgItem(window, std::stoi(args[2]));
    if (item == nullptr) return 1;
    std::printf("%s\n", Utf8(TextOf(item)).c_str());
    return 0;
  }
  return Usage();
}
