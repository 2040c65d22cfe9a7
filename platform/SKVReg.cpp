#include "platform/SKVReg.h"

#include <mutex>

#include "os/Files.h"
#include "platform/FVerInfo.h"

namespace sekuvo {
namespace {

constexpr const char* kSettingsBaseKey = "\\Software\\Zebhuis\\Sekuvo\\";
constexpr const char* kFallbackVersion = "1.0";

struct ProcessState {
  std::mutex mutex;
  bool initialised = false;
  std::string versionText;
};

ProcessState& State() {
  static ProcessState state;
  return state;
}

// Major "." minor of the program's own product version; empty when it cannot be read.
std::string OwnProductVersion() {
  TFileVersionInfo info;
  info.LoadFromFile(os::ProgramFileName());
  if (info.ErrorCode() != 0) return {};
  return std::to_string(info.ProductMajor()) + "." + std::to_string(info.ProductMinor());
}

// Locks the state mutex, which is not recursive, so code already holding it, such as the
// constructor, has to join the key text itself.
std::string VersionKey() {
  std::lock_guard lock(State().mutex);
  return kSettingsBaseKey + State().versionText;
}

}  // namespace

TRegisteredSettings::TRegisteredSettings() {
  std::lock_guard lock(State().mutex);
  if (State().initialised) return;
  // Set before the work is tried: when the key cannot be written, later objects do not repeat the
  // attempt.
  State().initialised = true;
  std::string& versionText = State().versionText;
  // A text left by ResetVersion wins and the version resource is not read. Otherwise product
  // version 5.2 gives "5.2", and an unreadable resource gives "1.0".
  if (versionText.empty()) versionText = OwnProductVersion();
  if (versionText.empty()) versionText = kFallbackVersion;
  try {
    if (OpenKey(kSettingsBaseKey + versionText, true)) {
      WriteString("LastExePath", os::ProgramFileName());
    }
  } catch (const Exception&) {
    // A hive that cannot be written leaves the settings at their defaults.
  }
  CloseKey();
}

std::string TRegisteredSettings::VersionText() {
  std::lock_guard lock(State().mutex);
  return State().versionText;
}

bool TRegisteredSettings::SettingsKeyExists() {
  SetRootKey(HKEY_CURRENT_USER);
  const bool exists = OpenKeyReadOnly(VersionKey());
  CloseKey();
  return exists;
}

template <typename Access>
void TRegisteredSettings::OnPreferences(bool forWriting, Access access) {
  // The root is selected before opening because the key path is relative to it. For version "5.2"
  // the path ends in "5.2\Preferences".
  SetRootKey(HKEY_CURRENT_USER);
  const std::string key = VersionKey() + "\\Preferences";
  try {
    if (forWriting ? OpenKey(key, true) : OpenKeyReadOnly(key)) access();
  } catch (const Exception&) {
    // Registry failures are never reported: a read keeps its default, a write is lost.
  }
  // Reached after success, a refused open and a caught Exception alike, so the next accessor
  // starts without an open key.
  CloseKey();
}

template <typename T, typename Read>
T TRegisteredSettings::ReadPreference(T readDefault, Read read) {
  T value = readDefault;
  // The assignment happens only once read() has returned, so a key that does not open or a read
  // that raises leaves the default in place.
  OnPreferences(false, [&] { value = read(); });
  return value;
}

std::string TRegisteredSettings::EMailProvider() {
  return ReadPreference(std::string(), [this] { return ReadString("EMailProvider"); });
}

void TRegisteredSettings::SetEMailProvider(const std::string& value) {
  OnPreferences(true, [&] { WriteString("EMailProvider", value); });
}

bool TRegisteredSettings::Remember() {
  return ReadPreference(false, [this] { return ReadBool("Remember"); });
}

void TRegisteredSettings::SetRemember(bool value) {
  OnPreferences(true, [&] { WriteBool("Remember", value); });
}

bool TRegisteredSettings::ConnectNetwork() {
  return ReadPreference(false, [this] { return ReadBool("ConnectNetwork"); });
}

void TRegisteredSettings::SetConnectNetwork(bool value) {
  OnPreferences(true, [&] { WriteBool("ConnectNetwork", value); });
}

bool TRegisteredSettings::ShowUI() {
  return ReadPreference(false, [this] { return ReadBool("ShowUI"); });
}

void TRegisteredSettings::SetShowUI(bool value) {
  OnPreferences(true, [&] { WriteBool("ShowUI", value); });
}

bool TRegisteredSettings::DoManual() {
  return ReadPreference(false, [this] { return ReadBool("DoManual"); });
}

void TRegisteredSettings::SetDoManual(bool value) {
  OnPreferences(true, [&] { WriteBool("DoManual", value); });
}

// A failed read gives 0, which is also the stored number for no address; callers cannot tell the
// two apart.
int32_t TRegisteredSettings::AddressHandling() {
  return ReadPreference(int32_t{0}, [this] { return ReadInteger("AddressHandling"); });
}

void TRegisteredSettings::SetAddressHandling(uint8_t value) {
  OnPreferences(true, [&] { WriteInteger("AddressHandling", value); });
}

std::string TRegisteredSettings::RespondentID() {
  return ReadPreference(std::string(), [this] { return ReadString("RespondentID"); });
}

void TRegisteredSettings::SetRespondentID(const std::string& value) {
  OnPreferences(true, [&] { WriteString("RespondentID", value); });
}

void TRegisteredSettings::SetRawRecipient(const std::string& value) {
  OnPreferences(true, [&] { WriteString("RawRecipient", value); });
}

void TRegisteredSettings::SetResolvedName(const std::string& value) {
  OnPreferences(true, [&] { WriteString("ResolvedName", value); });
}

void TRegisteredSettings::SetResolvedAddress(const std::string& value) {
  OnPreferences(true, [&] { WriteString("ResolvedAddress", value); });
}

namespace detail {

void ResetSettingsVersion(const std::string& versionText) {
  std::lock_guard lock(State().mutex);
  State().initialised = false;
  State().versionText = versionText;
}

}  // namespace detail

}  // namespace sekuvo
