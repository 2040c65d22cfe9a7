// The mail program classes and their table.
#include "mail/MapiVariants.h"

#include <optional>

#include "mail/EudoraMapi.h"
#include "mail/MapiLookup.h"
#include "os/Files.h"
#include "platform/FVerInfo.h"
#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

// The classes here form a small tree over TSimpleMapiClass, and each overrides just the questions
// its program answers differently. One const object of each class in this file, together with the
// Eudora class from its own file, stands in a table that VariantClass and VariantIndex read. The
// objects hold no data: costly answers go into one process-wide TVariantCaches, so repeated
// questions do not search again. Availability tests usually start from MapiDllPath or from the
// answer of a parent class and then add registry keys, files or version numbers. The caches have
// no lock, so callers must stay on one thread.
constexpr os::RegistryHive HKCU = os::RegistryHive::kCurrentUser;
constexpr os::RegistryHive HKLM = os::RegistryHive::kLocalMachine;

// The answers kept for the process once found.
struct TVariantCaches {
  // The optionals tell "not asked yet" from an answer, so a false or a fallback path is kept as
  // well. The plain strings below use empty for "not found yet", so a failed search for those
  // libraries is repeated at the next call.
  std::optional<std::string> windowsMessagingPath;
  std::optional<bool> exchangeAvailable;
  std::string outlookExpressPath;
  std::string lotusNotesPath;
};

// Created at the first call, so it is ready whenever a class object first needs it. The reference
// is writable: the const methods of the classes store their answers through it.
TVariantCaches& Caches() {
  static TVariantCaches caches;
  return caches;
}

// Works for a directory with or without its final separator: "C:\Windows" and "C:\Windows\" both
// give "C:\Windows\MAPI32.DLL".
std::string InDirectory(const std::string& directory, const char* fileName) {
  return os::IncludeTrailingPathDelimiter(directory) + fileName;
}

// The file name of the short form of `path`; empty when that cannot be formed.
std::string ShortFileName(const std::string& path) {
  std::string shortPath;
  if (!os::GetShortPathName(path, shortPath)) return {};
  return os::ExtractFileName(shortPath);
}

// The base class: the system's own MAPI32.DLL.
class TCustomSimpleMapiClass final : public TSimpleMapiClass {
 public:
  std::string DisplayName() const override { return {}; }
};

// Common parent of the Windows Messaging, Exchange, Outlook, Banyan and Lotus Notes classes. A
// change here reaches each of them unless it overrides the method, as Lotus Notes and the Internet
// Mail Only class do for the library path.
class TCustomWindowsMessagingSimpleMapiClass : public TSimpleMapiClass {
 public:
  // MAPI32.DLL of the system directory, else of the Windows directory (not tested).
  std::string MapiDllPath() const override {
    std::optional<std::string>& cache = Caches().windowsMessagingPath;
    if (!cache) {
      std::string systemMapi = InDirectory(os::SystemDirectory(), "MAPI32.DLL");
      // The fallback is kept even when it names no file, so this path is never empty and callers
      // must test existence themselves.
      cache = os::FileExists(systemMapi) ? systemMapi
                                         : InDirectory(os::WindowsDirectory(), "MAPI32.DLL");
    }
    return *cache;
  }
  // The attachment gets the short form of its file name, and an empty text when the short form
  // cannot be had.
  std::string AttachmentFileName(const std::string& path) const override {
    return ShortFileName(path);
  }
  bool IsMessagingSubsystemClient() const override { return true; }
};

class TWindowsMessagingSimpleMapiClass : public TCustomWindowsMessagingSimpleMapiClass {
 public:
  std::string DisplayName() const override { return LoadResString(kSWindowsMessagingName); }
};

// Root of the Outlook classes, which take over the profile search. Most of them also call its
// IsAvailable as their first condition.
class TExchangeSimpleMapiClass : public TCustomWindowsMessagingSimpleMapiClass {
 public:
  std::string DefaultProfileName() const override {
    // The first non-empty profile wins, so the order matters. The empty last entry leads to
    // "Software\Microsoft\Windows Messaging Subsystem\Profiles", without a CurrentVersion part.
    for (const char* middle : {"Windows NT\\CurrentVersion\\", "Windows\\CurrentVersion\\", ""}) {
      std::string profile = ReadRegistryString(
          HKCU,
          std::string("Software\\Microsoft\\") + middle + "Windows Messaging Subsystem\\Profiles",
          "DefaultProfile");
      if (!profile.empty()) return profile;
    }
    return {};
  }
  std::string DisplayName() const override { return LoadResString(kSExchangeName); }
  // The first answer of any class of the branch is kept.
  bool IsAvailable() const override {
    std::optional<bool>& cache = Caches().exchangeAvailable;
    if (!cache) {
      // Runs once per process, on whichever object of the branch asks first. A false is stored
      // too, so the Outlook classes that build on it stay unavailable until the caches are reset.
      cache = PassesBaseAvailabilityTest() &&
              RegistryValueExists(HKLM, "SOFTWARE\\Microsoft\\Windows Messaging SubSystem", "MAPI");
    }
    return *cache;
  }
};

class TOutlook97SimpleMapiClass : public TExchangeSimpleMapiClass {
 public:
  std::string DisplayName() const override { return LoadResString(kSOutlook97Name); }
  bool IsAvailable() const override {
    // Needs the journal key but neither OMI key, while CorporateOutlookInstalled("8.0") needs one
    // of those same keys. With the journal and an OMI key present, this class answers false and
    // the Outlook 98 corporate class can answer true, so the two exclude each other.
    return TExchangeSimpleMapiClass::IsAvailable() &&
           ReadRegistryString(HKLM, "SOFTWARE\\Microsoft\\Office\\8.0\\Outlook", "InstallRoot")
               .empty() &&
           RegistryKeyExists(HKCU, "Software\\Microsoft\\Office\\8.0\\Outlook\\Journal") &&
           !RegistryKeyExists(HKLM, "Software\\Microsoft\\Office\\8.0\\Outlook\\OMI") &&
           !RegistryKeyExists(HKCU,
                              "Software\\Microsoft\\Office\\8.0\\Outlook\\OMI Account Manager");
  }
};

// An Outlook of the Office version `office` ("8.0", "9.0") set up for corporate mail: the
// per-user journal and one of the two OMI keys.
bool CorporateOutlookInstalled(const std::string& office) {
  // The text ends in a separator because the subkey names are appended directly: "9.0" gives
  // "Software\Microsoft\Office\9.0\Outlook\Journal".
  const std::string outlook = "Software\\Microsoft\\Office\\" + office + "\\Outlook\\";
  return RegistryKeyExists(HKCU, outlook + "Journal") &&
         (RegistryKeyExists(HKLM, outlook + "OMI") ||
          RegistryKeyExists(HKCU, outlook + "OMI Account Manager"));
}

class TOutLook98CorporateSimpleMapiClass : public TExchangeSimpleMapiClass {
 public:
  std::string DisplayName() const override { return LoadResString(kSOutlook98CorporateName); }
  bool IsAvailable() const override {
    return TExchangeSimpleMapiClass::IsAvailable() && CorporateOutlookInstalled("8.0");
  }
};

class TOutLook2KCorporateSimpleMapiClass : public TExchangeSimpleMapiClass {
 public:
  std::string DisplayName() const override { return LoadResString(kSOutlook2KCorporateName); }
  bool IsAvailable() const override {
    return TExchangeSimpleMapiClass::IsAvailable() && CorporateOutlookInstalled("9.0");
  }
};

// Inherits the profile search and short attachment names from the Exchange class, but replaces its
// availability test completely, so the cached Exchange answer plays no part here.
class TOutlook98InternetMailOnlySimpleMapiClass : public TExchangeSimpleMapiClass {
 public:
  // The library Outlook registers as mail client, when it is its OMI library and exists.
  std::string MapiDllPath() const override {
    std::string path = ExpandEnvironment(
        ReadRegistryString(HKLM, "SOFTWARE\\Clients\\Mail\\Microsoft Outlook", "DllPath"));
    // Upper-casing makes the search for OMI ignore case. A missing registry value arrives as an
    // empty path, fails the search and gives an empty answer without a file test.
    if (UpperCase(path).find("OMI") == std::string::npos || !os::FileExists(path)) return {};
    return path;
  }
  std::string DisplayName() const override { return LoadResString(kSOutlook98InternetMailName); }
  bool IsAvailable() const override {
    const std::string path = MapiDllPath();
    TVersionSummary version;
    // The order matters: the version is read only for a non-empty path, and fileMajor is used only
    // after GetVersionSummary has succeeded. Major version 5 passes, 4 does not.
    return !path.empty() &&
           RegistryKeyExists(HKLM, "SOFTWARE\\Microsoft\\Office\\8.0\\Outlook\\OMI") &&
           GetVersionSummary(path, version) && version.fileMajor >= 5;
  }
};

class TBanyanVinesSimpleMapiClass : public TWindowsMessagingSimpleMapiClass {
 public:
  std::string DisplayName() const override { return LoadResString(kSBanyanVinesName); }
  bool IsAvailable() const override {
    // Asks the Exchange object in the table instead of a parent class, because this class descends
    // from Windows Messaging. It thereby shares the cached Exchange answer.
    return PassesBaseAvailabilityTest() && VariantClass(kExchangeSimpleMapi).IsAvailable() &&
           os::FileExists(InDirectory(os::SystemDirectory(), "VNSMAI32.DLL"));
  }
};

// Lotus Notes: the mail library in the folder of its highest registered version.
class TLotusNotesSimpleMapiClass : public TCustomWindowsMessagingSimpleMapiClass {
 public:
  // Only a path whose file exists is cached. Otherwise the registry is searched again at the next
  // call, so a library that appears later is still found.
  std::string MapiDllPath() const override {
    std::string& cache = Caches().lotusNotesPath;
    if (cache.empty()) {
      const std::string directory = NotesDirectory();
      if (directory.empty()) return {};
      const std::string path = directory + "NMAILMAN.DLL";
      if (os::FileExists(path)) cache = path;
    }
    return cache;
  }
  std::string ProgramCommand() const override {
    // The directory and the program name come from the same version key, and the directory already
    // ends in a separator. With Path "C:\Notes" and Name "notes.exe", the command is
    // "C:\Notes\notes.exe MAIL", provided that file exists.
    const std::string directory = NotesDirectory();
    const std::string name = ReadRegistryString(HKLM, NotesKey(), "Name");
    if (directory.empty() || name.empty() || !os::FileExists(directory + name)) return {};
    return directory + name + " MAIL";
  }
  std::string DisplayName() const override { return LoadResString(kSLotusNotesName); }
  // An empty library path counts as not found, so a missing installation gives false here without
  // a separate test.
  bool IsAvailable() const override { return IsOnSearchPath(MapiDllPath()); }
  // The prefix is added without looking for an existing one, so the address must come in bare or
  // it would carry the prefix twice.
  std::string AdjustRecipientAddress(const std::string& address) const override {
    return "SMTP:" + address;
  }

 private:
  // The key of the highest registered version; empty when there is none.
  static std::string NotesKey() {
    // With subkeys "4.6" and "5.0" the result ends in "5.0". When there are subkeys but none
    // parses, the version is 0.0 and the key ends in "0.0"; the later reads then give empty texts
    // if that key does not exist.
    const TVersionSubkey version = HighestVersionSubkey(HKLM, "SOFTWARE\\Lotus\\Notes");
    if (!version.found) return {};
    return "SOFTWARE\\Lotus\\Notes\\" + std::to_string(version.major) + "." +
           std::to_string(version.minor);
  }
  // Its "Path" with a trailing separator; empty when there is none.
  static std::string NotesDirectory() {
    const std::string key = NotesKey();
    if (key.empty()) return {};
    const std::string directory = ExpandEnvironment(ReadRegistryString(HKLM, key, "Path"));
    // An empty directory stays empty instead of getting a separator, because both callers use
    // empty as the sign that no folder is registered.
    return directory.empty() ? std::string() : os::IncludeTrailingPathDelimiter(directory);
  }
};

class TOutLookExpressSimpleMapiClass : public TSimpleMapiClass {
 public:
  std::string DefaultProfileName() const override {
    return ReadRegistryString(HKCU, "Software\\Microsoft\\Outlook Express", "UserName");
  }
  // The registered client's library, else MSIMNUI.DLL in the install folder.
  std::string MapiDllPath() const override {
    // Both places are tried until one yields an existing file. When neither does, the cache stays
    // empty and the next call repeats the search.
    std::string& cache = Caches().outlookExpressPath;
    if (!cache.empty()) return cache;
    std::string path = ExpandEnvironment(
        ReadRegistryString(HKLM, "SOFTWARE\\Clients\\mail\\Outlook Express", "DLLPath"));
    if (path.empty() || !os::FileExists(path)) {
      const std::string root = ExpandEnvironment(
          ReadRegistryString(HKLM, "SOFTWARE\\Microsoft\\Outlook Express", "InstallRoot"));
      // An empty root must not reach InDirectory, which would turn it into a path without the
      // install folder.
      path = root.empty() ? std::string() : InDirectory(root, "MSIMNUI.DLL");
      if (!os::FileExists(path)) path.clear();
    }
    cache = path;
    return cache;
  }
  std::string DisplayName() const override { return LoadResString(kSOutlookExpressName); }
  // A library that calls itself Outlook, of version 3 to 6.
  bool IsAvailable() const override {
    const std::string path = MapiDllPath();
    TVersionSummary version;
    // The description and version are looked at only after they were read successfully. Major
    // versions 3 and 6 still pass; 2 and 7 do not.
    return IsOnSearchPath(path) && GetVersionSummary(path, version) &&
           UpperCase(version.fileDescription).find("OUTLOOK") != std::string::npos &&
           version.fileMajor >= 3 && version.fileMajor <= 6;
  }
};

class TNetscapeCommunicatorSimpleMapiClass : public TSimpleMapiClass {
 public:
  std::string DefaultProfileName() const override {
    return ReadRegistryString(HKLM, "SOFTWARE\\Netscape\\Netscape Navigator\\Users", "CurrentUser");
  }
  // NSMAPI32.DLL in the program folder of the current version (not tested for existence).
  std::string MapiDllPath() const override {
    // The value CurrentVersion names the subkey that holds the install folder, so two reads are
    // needed. Nothing is cached, and every call reads the registry again.
    const std::string version =
        ReadRegistryString(HKLM, "SOFTWARE\\Netscape\\Netscape Navigator", "CurrentVersion");
    if (version.empty()) return {};
    const std::string directory = ReadRegistryString(
        HKLM, "SOFTWARE\\Netscape\\Netscape Navigator\\" + version + "\\Main", "Install Directory");
    if (directory.empty()) return {};
    // The inner call appends Program, the outer one the separator and file name: "C:\Netscape"
    // becomes "C:\Netscape\Program\NSMAPI32.DLL".
    return InDirectory(InDirectory(ExpandEnvironment(directory), "Program"), "NSMAPI32.DLL");
  }
  std::string ProgramCommand() const override {
    const std::string path = MapiDllPath();
    if (path.empty()) return {};
    // Replaces the library's file name, so the program is expected in the same folder as the
    // library.
    return os::IncludeTrailingPathDelimiter(os::ExtractFilePath(path)) + "netscape.exe -mail";
  }
  std::string DisplayName() const override { return LoadResString(kSNetscapeCommunicatorName); }
  bool IsAvailable() const override { return IsOnSearchPath(MapiDllPath()); }
};

class TMSInternetMailAndNewsSimpleMapiClass : public TSimpleMapiClass {
 public:
  std::string MapiDllPath() const override {
    return InDirectory(os::SystemDirectory(), "MAILNEWS.DLL");
  }
  std::string DisplayName() const override { return LoadResString(kSMSInternetMailAndNewsName); }
  bool IsAvailable() const override {
    // The system directory always yields a path, so the file test is what tells whether the
    // library is there. The per-user and the machine key must both exist as well.
    return os::FileExists(MapiDllPath()) &&
           RegistryKeyExists(HKCU, "Software\\Microsoft\\Internet Mail and News\\Mail") &&
           RegistryKeyExists(HKLM, "Software\\Clients\\Mail\\Internet Mail and News");
  }
};

// These objects must live for the whole process: the table holds their addresses, and VariantIndex
// recognises a class by its address.
const TCustomSimpleMapiClass kCustomSimpleMapiClass{};
const TExchangeSimpleMapiClass kExchangeSimpleMapiClass{};
const TOutLookExpressSimpleMapiClass kOutLookExpressSimpleMapiClass{};
const TLotusNotesSimpleMapiClass kLotusNotesSimpleMapiClass{};
const TNetscapeCommunicatorSimpleMapiClass kNetscapeCommunicatorSimpleMapiClass{};
const TOutlook97SimpleMapiClass kOutlook97SimpleMapiClass{};
const TOutLook98CorporateSimpleMapiClass kOutLook98CorporateSimpleMapiClass{};
const TOutlook98InternetMailOnlySimpleMapiClass kOutlook98InternetMailOnlySimpleMapiClass{};
const TWindowsMessagingSimpleMapiClass kWindowsMessagingSimpleMapiClass{};
const TBanyanVinesSimpleMapiClass kBanyanVinesSimpleMapiClass{};
const TOutLook2KCorporateSimpleMapiClass kOutLook2KCorporateSimpleMapiClass{};
const TMSInternetMailAndNewsSimpleMapiClass kMSInternetMailAndNewsSimpleMapiClass{};

const std::array<const TSimpleMapiClass*, kMapiVariantCount>& VariantClassTable() {
  // The order must match TMapiVariant and the registered names in ProvEnum.cpp, which are looked
  // up by the same position. Building the table at the first call lets it take the Eudora object
  // from its function rather than depend on initialisation order between files.
  static const std::array<const TSimpleMapiClass*, kMapiVariantCount> table = {
      &kCustomSimpleMapiClass,
      &kExchangeSimpleMapiClass,
      &kOutLookExpressSimpleMapiClass,
      &kLotusNotesSimpleMapiClass,
      &kNetscapeCommunicatorSimpleMapiClass,
      &kOutlook97SimpleMapiClass,
      &kOutLook98CorporateSimpleMapiClass,
      &kOutlook98InternetMailOnlySimpleMapiClass,
      &kWindowsMessagingSimpleMapiClass,
      &EudoraSimpleMapiClass(),
      &kBanyanVinesSimpleMapiClass,
      &kOutLook2KCorporateSimpleMapiClass,
      &kMSInternetMailAndNewsSimpleMapiClass,
  };
  return table;
}

}  // namespace

// A position outside the table raises std::out_of_range; a negative one becomes a very large
// size_t and is caught the same way.
const TSimpleMapiClass& VariantClass(int position) {
  return *VariantClassTable().at(static_cast<size_t>(position));
}

// Compares addresses, not names or types. The result 0 also stands for the base class, so it
// cannot by itself tell that a class is absent.
int VariantIndex(const TSimpleMapiClass& variantClass) {
  const auto& table = VariantClassTable();
  for (size_t position = 0; position < table.size(); ++position) {
    if (table[position] == &variantClass) return static_cast<int>(position);
  }
  return 0;
}

namespace detail {
void ResetVariantCaches() {
  // Assigning a fresh struct empties all four answers at once. Eudora keeps its answers elsewhere
  // and needs its own reset.
  Caches() = TVariantCaches();
  ResetEudoraCaches();
}
}  // namespace detail

}  // namespace sekuvo
