#include "pubkey/RandmGen.h"

#include <gcrypt.h>

#include <algorithm>
#include <atomic>

#include "os/System.h"
#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "rtl/Application.h"
#include "rtl/Classes.h"
#include "rtl/Exception.h"
#include "securedoc/CryptLib.h"

namespace sekuvo {
namespace {

// Any two different fixed values; both move at every seeding.
std::atomic<uint32_t> seedCounterA{0x3C6EF372u};
std::atomic<uint32_t> seedCounterB{0xA54FF53Au};

// Bytes of the operating system's random source mixed into every seeding.
constexpr size_t kSystemSeedBytes = 32;

std::atomic<TSystemRandomSource> systemRandomSource{&os::GetSystemRandomBytes};

// Machine state taken once when the program starts, in the start-up thread. Without a window
// system the top-level window handle is stood in for by the high-resolution counter at start.
struct TStartState {
  uint32_t threadId;
  uint16_t topWindow;
  uint32_t tickCount;
};
const TStartState startState{os::GetCurrentThreadId(),
                             static_cast<uint16_t>(os::QueryPerformanceCounter()),
                             os::GetTickCount()};

struct TContextFree {
  void operator()(gcry_md_hd_t context) const noexcept { gcry_md_close(context); }
};
using TContextPtr = std::unique_ptr<gcry_md_handle, TContextFree>;

// Each digest needs a context of its own: reading the result in Final finalizes the context, so it
// cannot take more data afterwards.
TContextPtr NewMd5Context() {
  UseCryptoLibrary();
  gcry_md_hd_t context = nullptr;
  if (gcry_md_open(&context, GCRY_MD_MD5, 0) != 0) throw Exception("Random: MD5 failed");
  return TContextPtr(context);
}

void Update(gcry_md_hd_t context, const void* data, size_t len) {
  gcry_md_write(context, data, len);
}

void Final(gcry_md_hd_t context, std::array<uint8_t, 16>& digest) {
  const unsigned char* result = gcry_md_read(context, GCRY_MD_MD5);
  if (result == nullptr) throw Exception("Random: MD5 failed");
  // The digest memory belongs to the context, so it is copied out before the context is closed.
  std::copy_n(result, digest.size(), digest.begin());
}

uint16_t Low16(uint64_t value) { return static_cast<uint16_t>(value & 0xFFFFu); }

// The time of the last message and the cursor position belong to the user-interface thread;
// a value that is not known is left out.
void MixWindowState(gcry_md_hd_t context) {
  TApplication& application = Application();
  const uint32_t time = application.MessageTime();
  if (time != 0) {
    // Only the low 16 bits go in, low byte first: 0x00012345 gives the bytes 45 23.
    const uint8_t low[2] = {static_cast<uint8_t>(time & 0xFFu),
                            static_cast<uint8_t>((time >> 8) & 0xFFu)};
    Update(context, low, sizeof low);
  }
  if (const std::optional<TPoint> cursor = application.CursorPos()) {
    // The coordinates are folded into one byte: x = 300 and y = 5 give 0x129, of which 0x29 is
    // kept.
    const auto mixed = static_cast<uint8_t>(static_cast<uint32_t>(cursor->x ^ cursor->y) & 0xFFu);
    Update(context, &mixed, 1);
  }
}

void CheckAssigned(const TRandomHandle& handle) {
  if (!handle) throw Exception(LoadResString(kSRandomHandleNotAssigned));
}

}  // namespace

void TRandomGeneratorWiper::operator()(TRandomGenerator* generator) const noexcept {
  SecureZero(generator, sizeof *generator);
  delete generator;
}

void GatherSeed(gcry_md_hd_t context) {
  const os::SystemTime now = os::GetSystemTime();
  // fetch_add returns the value before the addition, so adding 1 gives the value this call stored.
  // Seedings running at the same time therefore get different counts.
  const uint32_t counterA = seedCounterA.fetch_add(1) + 1;
  const uint32_t counterB = seedCounterB.fetch_add(1) + 1;
  const uint32_t threadId = os::GetCurrentThreadId();
  const bool startThread = threadId == startState.threadId;
  os::ExecutionTimes times;
  // A failed query contributes zeros and does not stop the seeding.
  if (!os::GetThreadTimes(times)) times = {};
  const auto kernel = static_cast<uint32_t>(times.kernel);
  const auto user = static_cast<uint32_t>(times.user);

  // Outside the start-up thread the two start-up values become zero, so the block keeps its 18
  // bytes and its layout. The third value is the second within the hour: 13:45:30 gives 45 * 60 +
  // 30 = 2730.
  const uint16_t values[9] = {
      startThread ? startState.topWindow : uint16_t{0},
      Low16(counterA),
      static_cast<uint16_t>(now.minute * 60 + now.second),
      Low16(threadId),
      static_cast<uint16_t>(now.milliseconds ^ now.hour),
      startThread ? Low16(startState.tickCount) : uint16_t{0},
      Low16((kernel >> 8) ^ (user >> 8)),
      Low16(os::GetCurrentProcessId()),
      Low16(counterB),
  };
  uint8_t block[18];
  for (size_t i = 0; i < 9; ++i) {
    // Written low byte first whatever the machine's byte order: 2730 (0x0AAA) becomes AA 0A.
    block[2 * i] = static_cast<uint8_t>(values[i] & 0xFFu);
    block[2 * i + 1] = static_cast<uint8_t>(values[i] >> 8);
  }
  Update(context, block, sizeof block);
  SecureZero(block, sizeof block);
}

TRandomHandle RandomCreate() {
  TContextPtr context = NewMd5Context();
  TRandomHandle handle(new TRandomGenerator);
  Update(context.get(), handle->Pool.data(), handle->Pool.size());
  GatherSeed(context.get());

  if (os::GetCurrentThreadId() == startState.threadId) MixWindowState(context.get());

  // Machine state alone can be estimated by whoever knows roughly when a file was secured.
  std::array<uint8_t, kSystemSeedBytes> systemSeed{};
  // The result is kept until the buffer has been wiped, so a failing source leaves no partial
  // bytes behind. The exception then releases the context and the generator through their owners.
  const bool seeded = systemRandomSource.load()(systemSeed);
  if (seeded) Update(context.get(), systemSeed.data(), systemSeed.size());
  SecureZero(systemSeed.data(), systemSeed.size());
  if (!seeded) throw Exception("Random: the system's random source failed");

  Final(context.get(), handle->Pool);
  return handle;
}

void RandomAddSeed(const TRandomHandle& handle, const void* data, size_t len) {
  CheckAssigned(handle);
  TContextPtr context = NewMd5Context();
  // The old pool goes in first, so new data adds to the earlier seed and does not replace it.
  Update(context.get(), handle->Pool.data(), handle->Pool.size());
  Update(context.get(), data, len);
  Final(context.get(), handle->Pool);
}

void RandomBytes(const TRandomHandle& handle, void* dest, size_t len) {
  CheckAssigned(handle);
  auto* out = static_cast<uint8_t*>(dest);
  std::array<uint8_t, 16> block{};
  while (len > 0) {
    // The count carries on across calls. On a new generator, 40 bytes use blocks 1 to 3, taking
    // 16, 16 and 8 bytes, and the next call starts with block 4.
    ++handle->Counter;
    const uint8_t counter[2] = {static_cast<uint8_t>(handle->Counter & 0xFFu),
                                static_cast<uint8_t>((handle->Counter >> 8) & 0xFFu)};
    TContextPtr context = NewMd5Context();
    Update(context.get(), handle->Pool.data(), handle->Pool.size());
    Update(context.get(), counter, sizeof counter);
    Final(context.get(), block);
    const size_t take = std::min(len, block.size());
    std::copy_n(block.begin(), take, out);
    out += take;
    len -= take;
  }
  // The last block still holds output, including the bytes that were dropped.
  SecureZero(block.data(), block.size());
}

void RandomFree(TRandomHandle& handle) { handle.reset(); }

namespace detail {

TSystemRandomSource SetSystemRandomSource(TSystemRandomSource source) {
  return systemRandomSource.exchange(source);
}

}  // namespace detail

}  // namespace sekuvo
