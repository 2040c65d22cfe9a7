// The random byte generator: the only source of random bytes in the program.
//
// A generator is a small MD5-based state: a 16-byte pool seeded from the state of the machine,
// process and thread, mixed with bytes of the operating system's random source, and output
// blocks that are MD5(pool || block counter). Callers create a generator for each draw and free
// it right after, so every draw starts from fresh state. The handle owns the generator; freeing
// it (RandomFree, or the handle going out of scope) wipes the pool and the counter first.
//
// A generator is used by the thread that created it. The process-wide seed counters are
// incremented atomically, so any thread may create generators; the start-up values, the time of
// the last message and the cursor position (from the application object) are mixed in only in
// the start-up thread, the program's user-interface thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct gcry_md_handle;

namespace sekuvo {

struct TRandomGenerator {
  std::array<uint8_t, 16> Pool{};  // the generator's secret state
  uint32_t Counter = 0;            // output blocks produced so far
};

// Wipes the generator before releasing it.
struct TRandomGeneratorWiper {
  void operator()(TRandomGenerator* generator) const noexcept;
};

using TRandomHandle = std::unique_ptr<TRandomGenerator, TRandomGeneratorWiper>;

// A new, seeded generator. Raises Exception when the operating system's random source fails:
// the program never goes on with a seed made of guessable machine state alone. MD5 is
// libgcrypt's.
TRandomHandle RandomCreate();

// Pool = MD5(Pool || data). A nil handle raises Exception "Random: handle is not assigned".
void RandomAddSeed(const TRandomHandle& handle, const void* data, size_t len);

// Writes `len` bytes to `dest`, one MD5 block per 16 bytes; the unused rest of the last block
// is dropped. A nil handle raises Exception "Random: handle is not assigned".
void RandomBytes(const TRandomHandle& handle, void* dest, size_t len);

// Wipes and frees the generator and leaves the handle nil; a nil handle is left alone.
void RandomFree(TRandomHandle& handle);

// Feeds the 18-byte seeding block (times, seed counters, thread and process values) to an
// MD5 context.
void GatherSeed(gcry_md_handle* context);

// ---- Seams --------------------------------------------------------------------------------

// The operating system's random source; os::GetSystemRandomBytes unless replaced.
using TSystemRandomSource = bool (*)(std::span<uint8_t> buffer);
namespace detail {
// Replaces the source (tests use it to make the source fail); returns the previous one.
TSystemRandomSource SetSystemRandomSource(TSystemRandomSource source);
}  // namespace detail

}  // namespace sekuvo
