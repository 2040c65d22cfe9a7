// Environment variables of a test on Windows: the C run time's copy and the process's own (which
// _wputenv_s both changes), names and values in UTF-8.
#include <stdlib.h>
#include <windows.h>

#include <utility>

#include "tests/support/ScratchDir.h"

namespace sekuvo::test {
namespace {

std::wstring Wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

EnvironmentWriter writer = nullptr;

// An empty value removes the variable.
void Put(const std::string& name, const std::string& value) {
  if (writer != nullptr) {
    writer(name.c_str(), value.empty() ? nullptr : value.c_str());
    return;
  }
  _wputenv_s(Wide(name).c_str(), Wide(value).c_str());
}

}  // namespace

void SetEnvironmentWriter(EnvironmentWriter chosen) { writer = chosen; }

ScopedEnv::ScopedEnv(std::string name, const std::string& value, bool unset)
    : name_(std::move(name)) {
  if (const char* old = getenv(name_.c_str())) {
    old_ = old;
    hadOld_ = true;
  }
  Put(name_, unset ? std::string() : value);
}

ScopedEnv::~ScopedEnv() { Put(name_, hadOld_ ? old_ : std::string()); }

}  // namespace sekuvo::test
