// Reads arbitrary bytes as a mail store's file, once as one message and once as an mbox, and
// puts every part found (attachments and bodies of any name, forwarded messages within) through
// the secured-message reader. EMailScan and ESecuredMessage are the expected failures; anything
// else escaping or a crash is a fault.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "office/MailScan.h"
#include "office/SecMsgRd.h"

namespace {

class TIgnore final : public sekuvo::office::TSecuredMessageHandler {
 public:
  void Envelope(const sekuvo::office::TSecuredMessage& /*message*/) override {}
  void CipherText(const uint8_t* /*data*/, size_t /*size*/) override {}
  void End(const sekuvo::office::TSecuredMessage& /*message*/) override {}
};

void ReadPart(const std::string& /*source*/, const sekuvo::office::TMailVisitor::TFeed& feed) {
  TIgnore ignore;
  sekuvo::office::TSecuredMessageReader reader(ignore);
  try {
    if (feed([&](std::string_view piece) { reader.Feed(piece); }).empty()) reader.Finish();
  } catch (const sekuvo::office::ESecuredMessage&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The scan reads a file by name: the bytes go into one without a name on the disk.
  const int fd = memfd_create("message", MFD_CLOEXEC);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  sekuvo::office::TMailVisitor visitor;
  visitor.part = ReadPart;
  visitor.messageEnd = [](const std::string& /*source*/) {};
  for (const bool mbox : {false, true}) {
    try {
      sekuvo::office::ScanMessageFile({path, mbox, ""}, visitor);
    } catch (const sekuvo::office::EMailScan&) {
    }
  }
  close(fd);
  return 0;
}
