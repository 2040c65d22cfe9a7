// Protection of the process and of its key material: no core dumps, no death by SIGPIPE, key
// buffers kept out of swap.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "os/Process.h"
#include "os/System.h"

namespace sekuvo::os {

void HardenProcess() {
  // A core file would hold the document keys and the plain questionnaire. Not dumpable also
  // keeps other processes of the same user from reading this one's memory through /proc.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // A caller that closed its end of standard error must not keep the result file from being
  // written: the write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);
}

bool LockMemory(void* address, size_t size) { return size == 0 || mlock(address, size) == 0; }

void UnlockMemory(void* address, size_t size) {
  if (size != 0) munlock(address, size);
}

}  // namespace sekuvo::os
