#include "tests/mail/support/MailTestEnvironment.h"

#include <filesystem>

#include "mail/MapiVariants.h"
#include "task/SKVLog.h"

namespace sekuvo::test {

MailTestEnvironment::MailTestEnvironment()
    : searchPath_("PATH", hives_.Dir().At("bin")),
      recordFile_("SEKUVO_MAPI_RECORD", hives_.Dir().At("mapi-record.txt")),
      mapiResult_("SEKUVO_MAPI_RESULT", "0") {
  for (const char* folder : {"system", "state/sekuvo", "tmp", "bin"}) Dir().MakeDirs(folder);
  detail::ResetVariantCaches();
  detail::ResetSessionLog();
  logFile_ = At("session.log");
  std::string used = logFile_;
  SetLogLineFileName(used, Dir().Path());
  logFile_ = used;
}

MailTestEnvironment::~MailTestEnvironment() {
  detail::ResetVariantCaches();
  detail::ResetSessionLog();
}

void MailTestEnvironment::WriteMachineHive(const std::string& blocks) const {
  hives_.WriteMachineHive("REGEDIT4\r\n\r\n" + blocks);
}

void MailTestEnvironment::WriteUserHive(const std::string& blocks) const {
  hives_.WriteUserHive("REGEDIT4\r\n\r\n" + blocks);
}

std::string MailTestEnvironment::PlaceFile(const std::string& relative,
                                           const std::string& content) const {
  return Dir().PlaceFile(relative, content);
}

std::string MailTestEnvironment::PlaceRecordingLibrary(const std::string& relative) const {
  return PlaceFixture(SEKUVO_RECORDING_MAPI, relative);
}

std::string MailTestEnvironment::PlaceFixture(const std::string& fixture,
                                              const std::string& relative) const {
  const std::filesystem::path source =
      fixture.starts_with("/") ? fixture : std::string(SEKUVO_FIXTURES_DIR) + "/" + fixture;
  const std::filesystem::path target = At(relative);
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  return target.string();
}

std::vector<MapiRecord> MailTestEnvironment::Records() const {
  return ParseMapiRecords(Dir().ReadFile("mapi-record.txt"));
}

std::string MailTestEnvironment::LogText() const { return ReadFileContents(logFile_); }

}  // namespace sekuvo::test
