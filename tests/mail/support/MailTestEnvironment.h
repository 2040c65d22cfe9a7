// A fresh machine for one mail test: both registry hives, the system directory, the Windows
// directory, the temporary directory and the search path all lie in a scratch folder, the
// session log writes into it, and every answer the mail program classes keep for the process is
// forgotten before and after. The recording Simple MAPI library (tests/mail/recording) can be
// placed anywhere in it; what it records is read back as records of field name and value.
// The environment belongs to the test that makes it and changes the process's settings: one at
// a time, from the test's thread.
#pragma once

#include <string>
#include <vector>

#include "tests/support/MapiRecords.h"
#include "tests/support/RegistryTesting.h"

namespace sekuvo::test {

class MailTestEnvironment {
 public:
  MailTestEnvironment();
  ~MailTestEnvironment();
  MailTestEnvironment(const MailTestEnvironment&) = delete;
  MailTestEnvironment& operator=(const MailTestEnvironment&) = delete;

  const ScratchDir& Dir() const { return hives_.Dir(); }
  TestHome& Home() { return hives_; }
  std::string At(const std::string& relative) const { return Dir().At(relative); }
  // The system directory (where MAPI32.DLL lives) and the Windows directory.
  std::string SystemDir() const { return At("system"); }
  std::string WindowsDir() const { return At("state/sekuvo"); }

  // Writes a hive: "REGEDIT4" followed by `blocks` (key blocks as the registry editor writes
  // them).
  void WriteMachineHive(const std::string& blocks) const;
  void WriteUserHive(const std::string& blocks) const;

  // Creates the folders of `relative` and writes `content` to it; returns the full path.
  std::string PlaceFile(const std::string& relative, const std::string& content) const;
  // Copies the recording library to `relative`; returns the full path.
  std::string PlaceRecordingLibrary(const std::string& relative) const;
  // Copies a file of tests/fixtures/ to `relative`; returns the full path.
  std::string PlaceFixture(const std::string& fixture, const std::string& relative) const;
  // The recording library as the system's MAPI32.DLL.
  std::string PlaceSystemMapi() const { return PlaceRecordingLibrary("system/MAPI32.DLL"); }

  // The calls the recording library has recorded so far.
  std::vector<MapiRecord> Records() const;
  // What the session log holds so far.
  std::string LogText() const;

 private:
  TestHome hives_;
  ScopedEnv searchPath_;
  ScopedEnv recordFile_;
  ScopedEnv mapiResult_;
  std::string logFile_;
};

}  // namespace sekuvo::test
