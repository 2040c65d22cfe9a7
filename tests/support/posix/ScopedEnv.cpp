// Environment variables of a test on POSIX.
#include <stdlib.h>

#include <utility>

#include "tests/support/ScratchDir.h"

namespace sekuvo::test {
namespace {

// Null until a writer is chosen; from then on it takes the place of setenv and unsetenv for both
// setting and restoring.
EnvironmentWriter writer = nullptr;

void Write(const std::string& name, const char* value) {
  if (writer != nullptr) {
    writer(name.c_str(), value);
  } else if (value != nullptr) {
    setenv(name.c_str(), value, 1);
  } else {
    unsetenv(name.c_str());
  }
}

}  // namespace

void SetEnvironmentWriter(EnvironmentWriter chosen) { writer = chosen; }

ScopedEnv::ScopedEnv(std::string name, const std::string& value, bool unset)
    : name_(std::move(name)) {
  // The old value is copied before Write, because changing the variable may invalidate getenv's
  // pointer. hadOld_ tells a variable that was empty from one that was unset.
  if (const char* old = getenv(name_.c_str())) {
    old_ = old;
    hadOld_ = true;
  }
  Write(name_, unset ? nullptr : value.c_str());
}

ScopedEnv::~ScopedEnv() { Write(name_, hadOld_ ? old_.c_str() : nullptr); }

}  // namespace sekuvo::test
