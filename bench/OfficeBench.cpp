// Speed and memory of the office's tool (sekuvo-office open) against gpg and OpenSSL on the same
// Triple-DES data, in one run.
//
// Memory: the peak resident size of opening questionnaires of 1 MiB and 256 MiB (and 1 GiB with
// --large), beside `gpg --decrypt` of the same bytes enciphered with Triple-DES.
// One core: sekuvo-office pinned to one processor against `gpg --decrypt` (symmetric,
// Triple-DES, no compression: its SHA-1 check included) and raw `openssl enc -d -des-ede3-cbc`,
// in turns, the best of three of each.
// Cores: N questionnaires of M MiB (20 x 64 by default) opened with --jobs 1 on one core and
// --jobs 4 on four, in turns, the best of two of each, beside `openssl cms -decrypt` (RSA and
// Triple-DES, one process per file, four at a time on the same four cores).
// Mail stores: K small questionnaires (10,000 by default) as a Maildir and as one mbox, each
// opened with --jobs 4 on four cores, and the time for 100,000 reckoned from it.
// Every contender runs niced. The cores are the last four this process may use, or those given
// with --cores (a taskset list; one core is its first). The load average of the machine is
// printed beside each figure, since the machine is shared.
//
// Usage: sekuvo_office_bench [--large] [--no-memory] [--batch N M] [--mails K] [--keep]
//                            [--cores LIST] [work directory]
#include <gcrypt.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "securedoc/Convertr.h"
#include "securedoc/FileStrm.h"

namespace {

using namespace sekuvo::bench;

const char kPassphrase[] = "benchmark passphrase";
const char kKeyHex[] = "0123456789abcdeffedcba98765432100123456789abcdef";
const char kIvHex[] = "0001020304050607";
const std::vector<std::string> kNice = {"nice", "-n", "10"};

struct TSettings {
  bool large = false;
  bool keep = false;   // the secured inputs stay, to be looked into
  bool memory = true;  // the peak memory runs
  int batchFiles = 20;
  size_t batchMiB = 64;
  int mails = 10000;
  std::string cores;  // four processors, as taskset takes them
  std::string work;
};

// The first processor of a taskset list ("7-10" or "7,8,9,10").
std::string FirstCore(const std::string& cores) {
  return cores.substr(0, cores.find_first_of(",-"));
}

// `plain` secured by the program's converter with the demonstration office key into `secured`.
void Secure(const std::string& plain, const std::string& secured) {
  sekuvo::TInputBufferedFileStream source(plain, sekuvo::famRead, sekuvo::fsmExclusive, 65536);
  sekuvo::TBufferedFileStream output(secured, sekuvo::famCreate, sekuvo::fsmExclusive, 65536);
  output.Write("De ingevulde vragenlijst\r\n\r\n", 28);
  sekuvo::TSekudocConvertor converter(source, output, 1, 2, 3);
  converter.SrcDataDescription = std::filesystem::path(plain).filename().string();
  converter.SrcDataSize = static_cast<int32_t>(source.Size());
  converter.Convert();
  output.Write("\0\0", 2);
  output.Flush();
}

std::vector<std::string> Niced(std::vector<std::string> command, const std::string& cores = "") {
  std::vector<std::string> full = kNice;
  if (!cores.empty()) full.insert(full.end(), {"taskset", "-c", cores});
  full.insert(full.end(), command.begin(), command.end());
  return full;
}

class TOffice {
 public:
  explicit TOffice(const std::string& work) : out_(work + "/opened") {}

  Outcome Open(const std::vector<std::string>& inputs, int jobs, const std::string& cores,
               bool mail = false) const {
    std::filesystem::remove_all(out_);
    std::filesystem::create_directories(out_);
    std::vector<std::string> command = {SEKUVO_OFFICE, "open", "--key",  SEKUVO_OFFICE_DEMO_KEY,
                                        "--out",       out_,   "--jobs", std::to_string(jobs)};
    if (mail) command.push_back("--mail");
    command.insert(command.end(), inputs.begin(), inputs.end());
    return Run(Niced(command, cores), {"PATH=/usr/bin:/bin"}, out_ + "/none");
  }

 private:
  std::string out_;
};

// gpg's home and its Triple-DES copy of a file.
class TGpg {
 public:
  explicit TGpg(const std::string& work) : home_(work + "/gnupg") {
    std::filesystem::create_directories(home_);
    std::filesystem::permissions(home_, std::filesystem::perms::owner_all);
  }

  std::string Encipher(const std::string& plain) const {
    std::string secured = plain + ".gpg";
    Run({"gpg",
         "--homedir",
         home_,
         "--batch",
         "--yes",
         "--quiet",
         "--pinentry-mode",
         "loopback",
         "--passphrase",
         kPassphrase,
         "--symmetric",
         "--cipher-algo",
         "3DES",
         "--compress-algo",
         "none",
         "--s2k-count",
         "1024",
         "-o",
         secured,
         plain},
        Environment(), secured);
    return secured;
  }

  Outcome Decrypt(const std::string& secured, const std::string& cores) const {
    const std::string plain = secured + ".out";
    const Outcome outcome =
        Run(Niced({"gpg", "--homedir", home_, "--batch", "--yes", "--quiet", "--pinentry-mode",
                   "loopback", "--passphrase", kPassphrase, "-o", plain, "--decrypt", secured},
                  cores),
            Environment(), plain);
    std::filesystem::remove(plain);
    return outcome;
  }

 private:
  std::vector<std::string> Environment() const {
    return {"PATH=/usr/bin:/bin", "GNUPGHOME=" + home_};
  }
  std::string home_;
};

Outcome OpensslDecrypt(const std::string& plain, const std::string& cores) {
  const std::string cipher = plain + ".des3", out = plain + ".des3.out";
  Run({"openssl", "enc", "-des-ede3-cbc", "-K", kKeyHex, "-iv", kIvHex, "-in", plain, "-out",
       cipher},
      {"PATH=/usr/bin:/bin"}, cipher);
  const Outcome outcome = Run(Niced({"openssl", "enc", "-d", "-nopad", "-des-ede3-cbc", "-K",
                                     kKeyHex, "-iv", kIvHex, "-in", cipher, "-out", out},
                                    cores),
                              {"PATH=/usr/bin:/bin"}, out);
  std::filesystem::remove(cipher);
  std::filesystem::remove(out);
  return outcome;
}

void PeakMemory(const TSettings& settings, const TOffice& office, const TGpg& gpg) {
  std::printf("\nPeak resident size opening one questionnaire (goal 32 MiB or less)\n");
  std::vector<size_t> sizes = {1, 256};
  if (settings.large) sizes.push_back(1024);
  for (const size_t mib : sizes) {
    const std::string plain = settings.work + "/memory-" + std::to_string(mib) + "MiB.dat";
    WriteRandomFile(plain, mib * kMiB);
    Secure(plain, plain + ".txt");
    const Outcome own = office.Open({plain + ".txt"}, 1, "");
    const Outcome peer = gpg.Decrypt(gpg.Encipher(plain), "");
    std::printf("  %5zu MiB  sekuvo-office %6.1f MiB   gpg --decrypt %6.1f MiB\n", mib,
                static_cast<double>(own.peakKiB) / 1024, static_cast<double>(peer.peakKiB) / 1024);
    for (const std::string& file : {plain, plain + ".txt", plain + ".gpg"}) {
      std::filesystem::remove(file);
    }
  }
}

// A self-signed certificate of the demonstration key, and `plain` enciphered to it by
// `openssl cms` with Triple-DES; the decryptions of that file, `count` of them, four at a time.
class TOpensslCms {
 public:
  TOpensslCms(const std::string& work, const std::string& plain)
      : certificate_(work + "/cms-cert.pem"), secured_(plain + ".cms"), outDir_(work + "/cms") {
    Run({"openssl", "req", "-x509", "-new", "-key", SEKUVO_OFFICE_DEMO_KEY, "-subj", "/CN=bench",
         "-days", "1", "-out", certificate_},
        {"PATH=/usr/bin:/bin"}, certificate_);
    Run({"openssl", "cms", "-encrypt", "-des3", "-binary", "-outform", "DER", "-in", plain, "-out",
         secured_, certificate_},
        {"PATH=/usr/bin:/bin"}, secured_);
  }
  ~TOpensslCms() {
    std::filesystem::remove(certificate_);
    std::filesystem::remove(secured_);
    std::filesystem::remove_all(outDir_);
  }
  TOpensslCms(const TOpensslCms&) = delete;
  TOpensslCms& operator=(const TOpensslCms&) = delete;

  Outcome Decrypt(int count, const std::string& cores) const {
    std::filesystem::remove_all(outDir_);
    std::filesystem::create_directories(outDir_);
    const std::string script =
        "seq " + std::to_string(count) +
        " | xargs -P 4 -I N openssl cms -decrypt -binary -inform DER -in \"$1\" -inkey \"$2\""
        " -out \"$3\"/N";
    return Run(Niced({"sh", "-c", script, "sh", secured_, SEKUVO_OFFICE_DEMO_KEY, outDir_}, cores),
               {"PATH=/usr/bin:/bin"}, outDir_ + "/none");
  }

 private:
  std::string certificate_, secured_, outDir_;
};

void Best(Outcome& best, const Outcome& run) {
  if (best.seconds == 0 || run.seconds < best.seconds) best = run;
}

void PrintTime(const char* what, const Outcome& outcome, size_t bytes = 0) {
  std::printf("  %-26s %7.2f s", what, outcome.seconds);
  if (bytes != 0) std::printf(" %6.1f MiB/s", MiBps(bytes, outcome.seconds));
  std::printf("   (load %.1f)\n", outcome.load);
}

// One core against gpg, then the cores: the same batch opened with --jobs 1 and --jobs 4.
void Cores(const TSettings& settings, const TOffice& office, const TGpg& gpg) {
  const size_t bytes = settings.batchMiB * kMiB;
  const std::string plain = settings.work + "/batch.dat";
  WriteRandomFile(plain, bytes);
  Secure(plain, plain + ".txt");
  // Each secured anew: the ledger opens a message number once.
  std::vector<std::string> batch;
  for (int i = 0; i < settings.batchFiles; ++i) {
    batch.push_back(settings.work + "/batch-" + std::to_string(i) + ".txt");
    Secure(plain, batch.back());
  }
  const std::string one = FirstCore(settings.cores), &four = settings.cores;
  const std::string gpgInput = gpg.Encipher(plain);
  Outcome own, peer, raw;
  for (int round = 0; round < 3; ++round) {
    Best(own, office.Open({plain + ".txt"}, 1, one));
    Best(peer, gpg.Decrypt(gpgInput, one));
    Best(raw, OpensslDecrypt(plain, one));
  }
  std::printf("\nOne core (%s), %zu MiB, best of three\n", one.c_str(), settings.batchMiB);
  PrintTime("sekuvo-office open", own, bytes);
  PrintTime("gpg --decrypt (3DES)", peer, bytes);
  PrintTime("openssl enc -d (raw)", raw, bytes);
  std::printf("  sekuvo-office / gpg        %5.2f (goal 1 or more)\n", peer.seconds / own.seconds);

  const TOpensslCms cms(settings.work, plain);
  Outcome single, parallel, peers;
  for (int round = 0; round < 2; ++round) {
    Best(single, office.Open(batch, 1, one));
    Best(parallel, office.Open(batch, 4, four));
    Best(peers, cms.Decrypt(settings.batchFiles, four));
  }
  std::printf("\n%d x %zu MiB, best of two\n", settings.batchFiles, settings.batchMiB);
  PrintTime("--jobs 1 on one core", single);
  PrintTime(("--jobs 4 on " + four).c_str(), parallel);
  PrintTime("openssl cms -d, 4 at once", peers);
  std::printf("  four / one                 %5.2f (goal 3 or more)\n",
              single.seconds / parallel.seconds);
  std::printf("  sekuvo-office / openssl    %5.2f on four cores\n",
              peers.seconds / parallel.seconds);
  if (settings.keep) return;
  for (const std::string& file : batch) std::filesystem::remove(file);
  for (const std::string& file : {plain, plain + ".txt", gpgInput}) {
    std::filesystem::remove(file);
  }
}

// A mail as a mail program stores it, the secured file attached in Base64.
std::string MailWith(const std::string& secured, int number) {
  std::string base64(4 * ((secured.size() + 2) / 3), '\0');
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t out = 0;
  for (size_t at = 0; at < secured.size(); at += 3) {
    const size_t left = std::min<size_t>(3, secured.size() - at);
    uint32_t bits = 0;
    for (size_t i = 0; i < 3; ++i) {
      bits = bits << 8 | (i < left ? static_cast<uint8_t>(secured[at + i]) : 0);
    }
    for (size_t i = 0; i < 4; ++i) {
      base64[out++] = i <= left ? kAlphabet[bits >> (18 - 6 * i) & 63] : '=';
    }
  }
  std::string mail = "From: respondent-" + std::to_string(number) +
                     "@example.org\nSubject: vragenlijst\nMIME-Version: 1.0\n"
                     "Content-Type: multipart/mixed; boundary=\"grens\"\n\n--grens\n"
                     "Content-Type: text/plain\n\nZie de bijlage.\n--grens\n"
                     "Content-Type: text/plain; name=\"NAARZEB.TXT\"\n"
                     "Content-Transfer-Encoding: base64\n\n";
  for (size_t at = 0; at < base64.size(); at += 76) mail += base64.substr(at, 76) + "\n";
  return mail + "--grens--\n";
}

// The same small questionnaires, each secured anew, in a Maildir and in one mbox.
void WriteMailStores(const TSettings& settings, const std::string& maildir,
                     const std::string& mbox) {
  for (const char* folder : {"/cur", "/new", "/tmp"}) {
    std::filesystem::create_directories(maildir + folder);
  }
  std::ofstream messages(mbox, std::ios::binary);
  const std::string plain = settings.work + "/small.xml", secured = plain + ".txt";
  for (int i = 0; i < settings.mails; ++i) {
    {
      std::ofstream file(plain, std::ios::binary);
      file << "<opgave nummer=\"" << i << "\"><omzet>" << i * 37 << "</omzet></opgave>\n";
    }
    Secure(plain, secured);
    std::ifstream in(secured, std::ios::binary);
    const std::string mail = MailWith({std::istreambuf_iterator<char>(in), {}}, i);
    std::ofstream(maildir + "/new/" + std::to_string(i) + ".bench", std::ios::binary) << mail;
    messages << "From respondent-" << i << "@example.org Mon Dec 21 10:00:00 2026\n"
             << mail << "\n";
  }
  if (!messages) Fail("cannot write " + mbox);
  std::filesystem::remove(plain);
  std::filesystem::remove(secured);
}

void MailStores(const TSettings& settings, const TOffice& office) {
  const std::string maildir = settings.work + "/Maildir", mbox = settings.work + "/mbox";
  WriteMailStores(settings, maildir, mbox);
  std::printf("\n%d small questionnaires, --jobs 4 on %s\n", settings.mails,
              settings.cores.c_str());
  for (const std::string& store : {maildir, mbox}) {
    const Outcome run = office.Open({store}, 4, settings.cores, true);
    std::printf("  %-8s opened in %8.2f s  (%.0f a second, %.1f ms CPU each)   (load %.1f)\n",
                std::filesystem::path(store).filename().c_str(), run.seconds,
                settings.mails / run.seconds, run.cpuSeconds * 1000 / settings.mails, run.load);
    std::printf("           100,000 would take %7.0f s  (goal under 600 s)\n",
                run.seconds * 100000 / settings.mails);
  }
  if (!settings.keep) {
    std::filesystem::remove_all(maildir);
    std::filesystem::remove(mbox);
  }
}

constexpr const char* kUsage =
    "usage: sekuvo_office_bench [--large] [--no-memory] [--batch N M] [--mails K] [--keep]\n"
    "                           [--cores LIST] [work directory]\n";

TSettings ParseArguments(int argc, char** argv) {
  TSettings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--large") {
      settings.large = true;
    } else if (argument == "--keep") {
      settings.keep = true;
    } else if (argument == "--no-memory") {
      settings.memory = false;
    } else if (argument == "--batch" && i + 2 < argc) {
      settings.batchFiles = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
      settings.batchMiB = std::strtoul(argv[++i], nullptr, 10);
    } else if (argument == "--mails" && i + 1 < argc) {
      settings.mails = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
    } else if (argument == "--cores" && i + 1 < argc) {
      settings.cores = argv[++i];
    } else if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (argument.starts_with('-') || !settings.work.empty()) {
      // An option misspelt, or one without its values, is not a work directory to be made.
      std::fprintf(stderr, "sekuvo_office_bench: unexpected argument %s\n%s", argument.c_str(),
                   kUsage);
      std::exit(2);
    } else {
      settings.work = argument;
    }
  }
  if (settings.work.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/sekuvo-office-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a work directory");
    settings.work = pattern;
  }
  if (settings.cores.empty()) settings.cores = LastCores(4);
  std::filesystem::create_directories(settings.work);
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  if (gcry_check_version(GCRYPT_VERSION) == nullptr) Fail("libgcrypt too old");
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  // Each figure as soon as it is known: a whole run takes half an hour.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const TSettings settings = ParseArguments(argc, argv);
  const TOffice office(settings.work);
  const TGpg gpg(settings.work);
  std::printf("sekuvo-office against gpg and OpenSSL, work directory %s\n", settings.work.c_str());
  if (settings.memory) PeakMemory(settings, office, gpg);
  if (settings.batchFiles > 0) Cores(settings, office, gpg);
  if (settings.mails > 0) MailStores(settings, office);
  std::filesystem::remove_all(settings.work + "/opened");
  std::filesystem::remove_all(settings.work + "/gnupg");
  return 0;
}
