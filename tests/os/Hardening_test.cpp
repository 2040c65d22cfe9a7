// The process hardening: no core dumps (not dumpable, core limit 0) and SIGPIPE ignored, checked
// in a child process so that the test runner itself stays as it was; and key memory locked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "os/Process.h"
#include "os/System.h"

namespace sekuvo::os {
namespace {

// The child's findings as bits of its exit code.
enum Finding { kDumpable = 1, kCoreAllowed = 2, kPipeKills = 4 };

int HardenedChildFindings(int readyPipe, int donePipe) {
  HardenProcess();
  int findings = 0;
  if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) findings |= kDumpable;
  rlimit core{};
  if (getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0) {
    findings |= kCoreAllowed;
  }
  struct sigaction action {};
  if (sigaction(SIGPIPE, nullptr, &action) != 0 || action.sa_handler != SIG_IGN) {
    findings |= kPipeKills;
  }
  // Let the parent look at /proc, then wait until it has.
  char byte = 0;
  if (write(readyPipe, &byte, 1) != 1 || read(donePipe, &byte, 1) != 1) findings |= 8;
  return findings;
}

TEST(HardenProcessTest, NoCoreDumpsAndNoDeathBySigpipe) {
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const bool asAnotherUser = geteuid() == 0;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As another user the kernel shows a process that is not dumpable as root's in /proc.
    if (asAnotherUser && setuid(65534) != 0) _exit(16);
    _exit(HardenedChildFindings(ready[1], done[0]));
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  if (asAnotherUser) {
    struct stat info {};
    ASSERT_EQ(stat(("/proc/" + std::to_string(child) + "/status").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << "/proc/<pid> of a dumpable process belongs to its user";
  }
  ASSERT_EQ(write(done[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "findings (1 dumpable, 2 core allowed, 4 SIGPIPE kills)";
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// Locked memory of this process in kB, as the kernel counts it.
long LockedKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Whether this process may lock memory at all (a low limit, or a sanitizer that turns mlock
// into nothing, says no).
bool MayLockMemory() {
  const long before = LockedKilobytes();
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  const bool locked = page != MAP_FAILED && mlock(page, 4096) == 0 && LockedKilobytes() > before;
  if (page != MAP_FAILED) munmap(page, 4096);
  return locked;
}

TEST(KeyMemoryTest, IsLockedWhereTheSystemAllowsItAndZeroFilled) {
  const bool mayLock = MayLockMemory();
  const long before = LockedKilobytes();
  auto* block = static_cast<unsigned char*>(AllocateKeyMemory(100));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], 0);
  if (mayLock) {
    EXPECT_GE(LockedKilobytes(), before + 4);
  }
  FreeKeyMemory(block, 100);
  EXPECT_EQ(LockedKilobytes(), before);
}

}  // namespace
}  // namespace sekuvo::os
