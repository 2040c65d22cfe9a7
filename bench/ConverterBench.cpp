// Securing speed and memory of the converter.
//
// Throughput: the same 64 MiB go through the whole converter (Triple-DES, SHA-1, both Base64
// layers, the temporary file) and through OpenSSL's des-ede3-cbc alone; the ratio of the two
// throughputs is the share of raw Triple-DES speed that the converter keeps (goal: 90 % or
// more). The two are timed in turns, so that a change in the machine's load meets both alike,
// and the best of kRuns runs of each counts.
//
// Memory: a fresh process secures a 1 MiB and a 256 MiB file from disk; the peak resident size
// of each (getrusage) should differ by less than 4 MiB, since the converter streams.
//
// Usage: sekuvo_bench [work directory]   (default: a new directory under $TMPDIR or /tmp)
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "securedoc/Convertr.h"
#include "securedoc/FileStrm.h"
#include "securedoc/FltrStrm.h"

extern char** environ;

namespace {

using sekuvo::TNullOutputStream;
using sekuvo::TSekudocConvertor;

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kThroughputSize = 64 * kMiB;
constexpr int kRuns = 7;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "sekuvo_bench: %s\n", what.c_str());
  std::exit(1);
}

std::vector<uint8_t> RandomData(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t at = 0; at < size; at += kMiB) {
    if (RAND_bytes(data.data() + at, static_cast<int>(std::min(kMiB, size - at))) != 1) {
      Fail("no random data");
    }
  }
  return data;
}

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

void Secure(sekuvo::TStream& input) {
  TNullOutputStream output;
  TSekudocConvertor convertor(input, output, 1, 2, 3);
  convertor.SrcDataSize = static_cast<int32_t>(input.Size());
  if (!convertor.Convert()) Fail("the conversion failed");
}

void RawTripleDes(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(64 * 1024);
  const uint8_t key[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  const uint8_t iv[8] = {};
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (context == nullptr ||
      EVP_EncryptInit_ex(context, EVP_des_ede3_cbc(), nullptr, key, iv) != 1 ||
      EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
    Fail("des-ede3-cbc set-up failed");
  }
  for (size_t at = 0; at < data.size(); at += out.size()) {
    int length = 0;
    if (EVP_EncryptUpdate(context, out.data(), &length, data.data() + at,
                          static_cast<int>(std::min(out.size(), data.size() - at))) != 1) {
      Fail("des-ede3-cbc failed");
    }
  }
  EVP_CIPHER_CTX_free(context);
}

void WriteFile(const std::string& path, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot create " + path);
  const std::vector<uint8_t> block = RandomData(kMiB);
  for (size_t at = 0; at < size; at += kMiB) {
    if (std::fwrite(block.data(), 1, std::min(kMiB, size - at), file) !=
        std::min(kMiB, size - at)) {
      Fail("cannot write " + path);
    }
  }
  std::fclose(file);
}

// Peak resident size, in KiB, of a fresh process that secures `path`.
long PeakKiBSecuring(const std::string& path) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string flag = "--secure";
  char* argv[] = {self.data(), flag.data(), const_cast<char*>(path.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ) != 0) {
    Fail("cannot start the measuring process");
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Fail("the measuring process failed on " + path);
  }
  return usage.ru_maxrss;
}

int SecureFile(const char* path) {
  sekuvo::TInputBufferedFileStream input(path, sekuvo::famRead, sekuvo::fsmExclusive, 65536);
  Secure(input);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::strcmp(argv[1], "--secure") == 0) return SecureFile(argv[2]);

    std::string work;
    if (argc == 2) {
      work = argv[1];
      std::filesystem::create_directories(work);
    } else {
      const char* base = std::getenv("TMPDIR");
      std::string pattern =
          std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/sekuvo-bench-XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a work directory");
      work = pattern;
    }
    // The converter's temporary files go to the work directory too.
    setenv("TMPDIR", work.c_str(), 1);

    // Memory first: a spawned process starts its peak resident size from this one's.
    std::printf("Peak resident size of a process securing a file\n");
    long peaks[2] = {};
    const size_t sizes[2] = {1 * kMiB, 256 * kMiB};
    for (int i = 0; i < 2; ++i) {
      const std::string path = work + "/input-" + std::to_string(sizes[i] / kMiB) + "MiB";
      WriteFile(path, sizes[i]);
      peaks[i] = PeakKiBSecuring(path);
      std::filesystem::remove(path);
      std::printf("%4zu MiB input        %8.1f MiB\n", sizes[i] / kMiB,
                  static_cast<double>(peaks[i]) / 1024);
    }
    std::printf("difference           %8.1f MiB (goal: less than 4 MiB)\n",
                static_cast<double>(peaks[1] - peaks[0]) / 1024);

    std::printf("\nThroughput on %zu MiB (best of %d runs)\n", kThroughputSize / kMiB, kRuns);
    const std::vector<uint8_t> data = RandomData(kThroughputSize);
    sekuvo::TMemoryStream input;
    input.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    double raw = 1e30;
    double converter = 1e30;
    for (int i = 0; i < kRuns; ++i) {
      raw = std::min(raw, Seconds([&] { RawTripleDes(data); }));
      converter = std::min(converter, Seconds([&] {
                             input.SetPosition(0);
                             Secure(input);
                           }));
    }
    std::printf("OpenSSL des-ede3-cbc %8.1f MiB/s\n",
                static_cast<double>(data.size()) / kMiB / raw);
    std::printf("converter            %8.1f MiB/s\n",
                static_cast<double>(data.size()) / kMiB / converter);
    std::printf("ratio                %8.1f %% of raw Triple-DES (goal: 90 %% or more)\n",
                100.0 * raw / converter);

    if (argc != 2) std::filesystem::remove_all(work);
    return 0;
  } catch (const std::exception& error) {
    Fail(error.what());
  }
}
