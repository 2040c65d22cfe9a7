// Speed and memory of the whole program against Triple-DES alone and against OpenSSL's tools.
//
// Throughput (64 MiB and 256 MiB of random bytes): the program itself, started as a calling
// program starts it (headless, quiet, unattended, file mode), against raw Triple-DES CBC over the
// same bytes in memory (libgcrypt, the program's own cipher, and OpenSSL's), and against the
// peer pipeline `openssl enc -des-ede3-cbc | base64 | base64` of three processes, which does
// the same kind of work. The converter alone (the file read, secured into a temporary file, in
// this process) shows what the pipeline keeps of the cipher's speed before the program copies
// the secured file to its place. The contenders run in turns, so that a change in the machine's
// load meets all alike, and the best of several runs counts. The program and the peer pipeline run
// once more pinned to one core (taskset), where their threads or processes share it.
//
// Memory: the peak resident size of the program securing 1 MiB and 1 GiB.
// Start-up: a 10 KB questionnaire through the program and through `openssl enc`, best and median
// of many runs.
//
// Under Wine (when SEKUVO_BENCH_WINDOWS_BUILD names a Windows build, scripts/build-windows.sh):
// 64 MiB through the Linux program, the 32-bit and the 64-bit Windows program in turns, in a
// WoW64 prefix of the bench's own, and Wine's own start (the program answering --version).
//
// Usage: sekuvo_bench [work directory]   (default: a new directory under $TMPDIR or /tmp)
#include <gcrypt.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "securedoc/Convertr.h"
#include "securedoc/FileStrm.h"

namespace {

using namespace sekuvo::bench;

constexpr size_t kCipherCall = 8192;
const char kKeyHex[] = "0123456789abcdeffedcba98765432100123456789abcdef";
const char kIvHex[] = "0001020304050607";
const uint8_t kKey[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98,
                          0x76, 0x54, 0x32, 0x10, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
const uint8_t kIv[8] = {0, 1, 2, 3, 4, 5, 6, 7};

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void RawLibgcrypt(std::vector<uint8_t>& data) {
  gcry_cipher_hd_t cipher = nullptr;
  if (gcry_cipher_open(&cipher, GCRY_CIPHER_3DES, GCRY_CIPHER_MODE_CBC, 0) != 0 ||
      gcry_cipher_setkey(cipher, kKey, sizeof kKey) != 0 ||
      gcry_cipher_setiv(cipher, kIv, sizeof kIv) != 0) {
    Fail("libgcrypt 3DES set-up failed");
  }
  const size_t whole = data.size() - data.size() % 8;
  for (size_t at = 0; at < whole; at += kCipherCall) {
    gcry_cipher_encrypt(cipher, data.data() + at, std::min(kCipherCall, whole - at), nullptr, 0);
  }
  gcry_cipher_close(cipher);
}

void RawOpenssl(std::vector<uint8_t>& data) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (context == nullptr ||
      EVP_EncryptInit_ex(context, EVP_des_ede3_cbc(), nullptr, kKey, kIv) != 1 ||
      EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
    Fail("OpenSSL des-ede3-cbc set-up failed");
  }
  const size_t whole = data.size() - data.size() % 8;
  for (size_t at = 0; at < whole; at += kCipherCall) {
    int length = 0;
    EVP_EncryptUpdate(context, data.data() + at, &length, data.data() + at,
                      static_cast<int>(std::min(kCipherCall, whole - at)));
  }
  EVP_CIPHER_CTX_free(context);
}

void Convert(const std::string& input) {
  sekuvo::TInputBufferedFileStream source(input, sekuvo::famRead, sekuvo::fsmExclusive, 65536);
  sekuvo::TTemporaryFileStream output("SKV");
  sekuvo::TSekudocConvertor converter(source, output, 1, 2, 3);
  converter.SrcDataSize = static_cast<int32_t>(source.Size());
  converter.Convert();
  output.Flush();
}

// The program as a calling program runs it, in a home of its own under `work`.
class Program {
 public:
  Program(const std::string& work) : work_(work) {
    std::filesystem::create_directories(work + "/home");
    std::filesystem::create_directories(work + "/tmp");
    std::ofstream hive(work + "/user.reg", std::ios::binary);
    hive << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences]\r\n"
            "\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n\r\n";
  }

  Outcome Secure(const std::string& input, const std::vector<std::string>& prefix = {}) const {
    std::vector<std::string> command = prefix;
    for (const std::string& a :
         {std::string(SEKUVO_PROGRAM), std::string("/QuietStartup"), std::string("/UnattendedExec"),
          "/XportFileToSend:" + work_ + "/secured.txt", "/ResultIniFile:" + work_ + "/status.ini",
          input}) {
      command.push_back(a);
    }
    return Run(command,
               {"HOME=" + work_ + "/home", "SEKUVO_USER_HIVE=" + work_ + "/user.reg",
                "TMPDIR=" + work_ + "/tmp", "SEKUVO_HEADLESS=1", "PATH=/usr/bin:/bin"},
               work_ + "/secured.txt");
  }

 private:
  std::string work_;
};

// The Windows programs of a Windows build, run as a calling program runs them under Wine, in a
// prefix below `work` with file mode chosen.
class WineProgram {
 public:
  WineProgram(const std::string& work, const std::string& windowsBuild)
      : work_(work), prefix_(work + "/wine"), build_(windowsBuild) {
    std::filesystem::create_directories(prefix_);
    Wine({"wineboot", "-i"});
    std::ofstream(work + "/settings.reg", std::ios::binary)
        << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences]\r\n"
           "\"Remember\"=dword:00000001\r\n\"DoManual\"=dword:00000001\r\n\r\n";
    Wine({"reg", "import", "Z:" + work + "/settings.reg"});
  }
  WineProgram(const WineProgram&) = delete;
  WineProgram& operator=(const WineProgram&) = delete;
  ~WineProgram() { Run({"wineserver", "-k"}, Environment(), work_ + "/none"); }

  // `width` 32 or 64.
  Outcome Secure(int width, const std::string& input) const {
    return Wine({Program(width), "/QuietStartup", "/UnattendedExec",
                 "/XportFileToSend:Z:" + work_ + "/secured-wine.txt",
                 "/ResultIniFile:Z:" + work_ + "/status-wine.ini", "Z:" + input},
                work_ + "/secured-wine.txt");
  }
  Outcome Start(int width) const { return Wine({Program(width), "--version"}); }

 private:
  std::string Program(int width) const {
    return build_ + (width == 64 ? "/x64/bin/sekuvo.exe" : "/bin/sekuvo.exe");
  }
  std::vector<std::string> Environment() const {
    return {
        "WINEPREFIX=" + prefix_,   "WINEDEBUG=-all",           "WINEDLLOVERRIDES=mscoree,mshtml=",
        "HOME=" + work_ + "/home", "TMPDIR=" + work_ + "/tmp", "PATH=/usr/bin:/bin",
        "SEKUVO_HEADLESS=1"};
  }
  Outcome Wine(std::vector<std::string> command, const std::string& output = "") const {
    command.insert(command.begin(), "wine");
    return Run(command, Environment(), output.empty() ? work_ + "/none" : output);
  }

  std::string work_, prefix_, build_;
};

// 64 MiB through the Linux program and through both Windows programs under Wine, best of `runs`
// in turns, and what Wine's start costs of it.
void UnderWine(const Program& program, const std::string& work, const std::string& windowsBuild,
               int runs) {
  const size_t size = 64 * kMiB;
  const std::string input = work + "/input-wine";
  WriteRandomFile(input, size);
  const WineProgram wine(work, windowsBuild);
  std::map<std::string, double> best;
  const auto keep = [&best](const std::string& name, double seconds) {
    if (best.count(name) == 0 || seconds < best[name]) best[name] = seconds;
  };
  for (int run = 0; run < runs; ++run) {
    keep("linux", program.Secure(input).seconds);
    keep("wine 32-bit", wine.Secure(32, input).seconds);
    keep("wine 64-bit", wine.Secure(64, input).seconds);
    keep("wine start", wine.Start(32).seconds);
  }
  std::filesystem::remove(input);
  std::printf("\n64 MiB under Wine, best of %d runs in turns\n", runs);
  for (const char* name : {"linux", "wine 32-bit", "wine 64-bit", "wine start"}) {
    std::printf("  %-16s %7.3f s\n", name, best[name]);
  }
  std::printf("  wine 32-bit / linux                   %5.2f\n",
              best["wine 32-bit"] / best["linux"]);
  std::printf("  wine 64-bit / linux                   %5.2f (goal 1.15 or less)\n",
              best["wine 64-bit"] / best["linux"]);
}

Outcome OpensslEnc(const std::string& input, const std::string& output) {
  return Run({"openssl", "enc", "-des-ede3-cbc", "-K", kKeyHex, "-iv", kIvHex, "-in", input, "-out",
              output},
             {"PATH=/usr/bin:/bin"}, output);
}

Outcome PeerPipeline(const std::string& input, const std::string& output,
                     const std::vector<std::string>& prefix = {}) {
  std::vector<std::string> command = prefix;
  command.insert(command.end(),
                 {"/bin/sh", "-c",
                  std::string("openssl enc -des-ede3-cbc -K ") + kKeyHex + " -iv " + kIvHex +
                      " -in '" + input + "' | base64 | base64 > '" + output + "'"});
  return Run(command, {"PATH=/usr/bin:/bin"}, output);
}

void Throughput(const Program& program, const std::string& work, size_t size, int runs) {
  const std::string input = work + "/input-" + std::to_string(size / kMiB) + "MiB";
  WriteRandomFile(input, size);
  const std::vector<uint8_t> original = ReadFile(input);
  const std::vector<std::string> pin = {"taskset", "-c", LastCores(1)};
  std::map<std::string, double> best;
  const auto keep = [&best](const std::string& name, double seconds) {
    if (best.count(name) == 0 || seconds < best[name]) best[name] = seconds;
  };
  for (int run = 0; run < runs; ++run) {
    keep("program", program.Secure(input).seconds);
    keep("converter", Seconds([&] { Convert(input); }));
    std::vector<uint8_t> data = original;
    keep("libgcrypt", Seconds([&] { RawLibgcrypt(data); }));
    data = original;
    keep("openssl", Seconds([&] { RawOpenssl(data); }));
    keep("peer", PeerPipeline(input, work + "/peer.txt").seconds);
    keep("program pinned", program.Secure(input, pin).seconds);
    keep("peer pinned", PeerPipeline(input, work + "/peer.txt", pin).seconds);
  }
  std::filesystem::remove(input);

  std::printf("\n%zu MiB, best of %d runs in turns\n", size / kMiB, runs);
  for (const char* name :
       {"program", "converter", "libgcrypt", "openssl", "peer", "program pinned", "peer pinned"}) {
    std::printf("  %-16s %7.3f s %7.1f MiB/s\n", name, best[name], MiBps(size, best[name]));
  }
  std::printf("  program / raw libgcrypt 3DES-CBC      %5.2f (goal 0.97 or more)\n",
              best["libgcrypt"] / best["program"]);
  std::printf("  converter / raw libgcrypt 3DES-CBC    %5.2f\n",
              best["libgcrypt"] / best["converter"]);
  std::printf("  program / raw OpenSSL 3DES-CBC        %5.2f (goal 1.25 or more)\n",
              best["openssl"] / best["program"]);
  std::printf("  program / peer pipeline               %5.2f (goal more than 1)\n",
              best["peer"] / best["program"]);
  std::printf("  on one core: program / peer pipeline %5.2f (goal more than 1)\n",
              best["peer pinned"] / best["program pinned"]);
}

void PeakMemory(const Program& program, const std::string& work) {
  std::printf("\nPeak resident size of the program securing a file\n");
  long peaks[2] = {};
  const size_t sizes[2] = {kMiB, 1024 * kMiB};
  for (int i = 0; i < 2; ++i) {
    const std::string input = work + "/memory-input";
    WriteRandomFile(input, sizes[i]);
    peaks[i] = program.Secure(input).peakKiB;
    std::filesystem::remove(input);
    std::printf("  %4zu MiB input  %6.1f MiB (goal 12 MiB or less)\n", sizes[i] / kMiB,
                static_cast<double>(peaks[i]) / 1024);
  }
  std::printf("  growth          %6.1f MiB (goal none)\n",
              static_cast<double>(peaks[1] - peaks[0]) / 1024);
}

void StartUp(const Program& program, const std::string& work, int runs) {
  const std::string input = work + "/opgave-10KB.xml";
  WriteRandomFile(input, 10000);
  std::vector<double> own, peer;
  for (int run = 0; run < runs; ++run) {
    own.push_back(program.Secure(input).seconds);
    peer.push_back(OpensslEnc(input, work + "/enc.out").seconds);
  }
  std::sort(own.begin(), own.end());
  std::sort(peer.begin(), peer.end());
  std::printf("\nA 10 KB questionnaire, %d runs in turns      best    median\n", runs);
  std::printf("  program                               %6.1f ms %6.1f ms\n", own.front() * 1e3,
              own[own.size() / 2] * 1e3);
  std::printf("  openssl enc                           %6.1f ms %6.1f ms\n", peer.front() * 1e3,
              peer[peer.size() / 2] * 1e3);
  std::printf("  program / openssl enc (median)        %5.2f (goal 1.5 or less)\n",
              own[own.size() / 2] / peer[peer.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (gcry_check_version(GCRYPT_VERSION) == nullptr) Fail("libgcrypt too old");
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);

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
  const Program program(work);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // The converter's temporary file goes to the work directory too.
  setenv("TMPDIR", (work + "/tmp").c_str(), 1);
  std::printf("libgcrypt %s, %s\n", gcry_check_version(nullptr), OpenSSL_version(OPENSSL_VERSION));

  PeakMemory(program, work);
  StartUp(program, work, 41);
  Throughput(program, work, 64 * kMiB, 5);
  Throughput(program, work, 256 * kMiB, 3);
  if (const char* windowsBuild = std::getenv("SEKUVO_BENCH_WINDOWS_BUILD")) {
    UnderWine(program, work, windowsBuild, 5);
  }

  if (argc != 2) std::filesystem::remove_all(work);
  return 0;
}
