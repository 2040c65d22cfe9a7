// Environment variables of a test on POSIX.
#include <stdlib.h>

#include <utility>

#include "tests/support/ScratchDir.h"

namespace sekuvo::test {

ScopedEnv::ScopedEnv(std::string name, const std::string& value, bool unset)
    : name_(std::move(name)) {
  // The old value is copied first, because setenv and unsetenv may invalidate the pointer from
  // getenv. `hadOld_` keeps a variable that was empty apart from one that was unset.
  if (const char* old = getenv(name_.c_str())) {
    old_ = old;
    hadOld_ = true;
  }
  if (unset) {
    unsetenv(name_.c_str());
  } else {
    setenv(name_.c_str(), value.c_str(), 1);
  }
}

ScopedEnv::~ScopedEnv() {
  if (hadOld_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace sekuvo::test
