// The user's remembered preferences in the per-user registry hive.
//
// Settings live under HKEY_CURRENT_USER "Software\Zebhuis\Sekuvo\<version>" (the program's
// product version, major "." minor), preferences in its subkey "Preferences". Each accessor
// opens the key, makes its one access and closes it again; no registry error ever escapes: a
// read that fails returns the read default, a write that fails is lost silently. Booleans and
// integers are stored as REG_DWORD, texts as REG_SZ; a value of another type reads as the
// default (a text stored as REG_EXPAND_SZ reads unchanged).
//
// A settings object is made for one batch of accesses and destroyed right after. The first one
// of the process writes "LastExePath" into the version key, creating it. Objects are used by one
// thread at a time; the process-wide state is guarded.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Registry.h"

namespace sekuvo {

// The registry object used for read-only look-ups.
class TRORegistry : public TRegistry {};

class TRegisteredSettings : public TRORegistry {
 public:
  // Root HKEY_CURRENT_USER; runs the once-per-process initialisation.
  TRegisteredSettings();

  // Whether the version key can be opened (it is created at start, so this is false only when
  // it could not be created).
  bool SettingsKeyExists();

  std::string EMailProvider();
  void SetEMailProvider(const std::string& value);
  bool Remember();
  void SetRemember(bool value);
  bool ConnectNetwork();
  void SetConnectNetwork(bool value);
  bool ShowUI();
  void SetShowUI(bool value);
  bool DoManual();
  void SetDoManual(bool value);
  // 0 no address, 1 clipboard, 2 recipient.
  int32_t AddressHandling();
  void SetAddressHandling(uint8_t value);
  std::string RespondentID();
  void SetRespondentID(const std::string& value);
  void SetRawRecipient(const std::string& value);
  void SetResolvedName(const std::string& value);
  void SetResolvedAddress(const std::string& value);

  // The version text naming the settings key ("1.0"); empty before the first settings object.
  static std::string VersionText();

 private:
  // Runs `access` on the preferences key, opened read-only for a read or created for a write;
  // nothing happens when the key does not open, and what the access raises is dropped.
  template <typename Access>
  void OnPreferences(bool forWriting, Access access);
  template <typename T, typename Read>
  T ReadPreference(T readDefault, Read read);
};

namespace detail {
// Forgets the settings' once-per-process initialisation, as in a fresh process: the next
// settings object runs it again, with `versionText` as the version, or with the program's own
// version when it is empty.
void ResetSettingsVersion(const std::string& versionText);
}  // namespace detail

}  // namespace sekuvo
