// Protection of the process and of its key material: no core dumps, no death by SIGPIPE, key
// memory kept out of swap.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <new>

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

// Whole pages of their own, so that unlocking one block never unlocks a neighbour's page.
void* AllocateKeyMemory(size_t size) {
  const size_t length = size == 0 ? 1 : size;
  void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  // Either may be refused (a low RLIMIT_MEMLOCK, an old kernel); the bytes are still wiped.
  mlock(block, length);
#ifdef MADV_DONTDUMP
  madvise(block, length, MADV_DONTDUMP);
#endif
  return block;
}

void FreeKeyMemory(void* block, size_t size) {
  if (block == nullptr) return;
  const size_t length = size == 0 ? 1 : size;
  munlock(block, length);
  munmap(block, length);
}

void ConnectStandardStreams() {}

}  // namespace sekuvo::os
