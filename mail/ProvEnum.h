// The list of usable mail programs: the ones registered with the system and the ones the
// program recognises by itself, merged, with one marked as the default.
//
// A registered client hides the recognised class that stands for the same program; all entries
// that use the system's own MAPI32.DLL are folded into one named SystemMailClientName(); the list
// is sorted by name without case. It is built anew for every question (the default name, a
// selection, one run of the configuration dialog) and destroyed right after; a provider taken out
// of it (TakeProvider) belongs to the taker. Building it only reads the registry and files, and
// logs each recognised entry. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mail/MailTo.h"
#include "mail/SmplMapi.h"

namespace sekuvo {

// The name of the entry for the system's own Simple MAPI library: "Standaard Windows
// e-mailclient" on Windows, "Standaard e-mailprogramma" on a POSIX desktop, where that library
// opens the desktop's default mail program.
std::string SystemMailClientName();

// One mail program of the list, and the Simple MAPI instance made for it on first use.
class TSimpleMapiProvider {
 public:
  TSimpleMapiProvider(std::string name, std::string dllPath, std::string command,
                      const TSimpleMapiClass* variantClass, bool usesSystemMapi);
  TSimpleMapiProvider(const TSimpleMapiProvider&) = delete;
  TSimpleMapiProvider& operator=(const TSimpleMapiProvider&) = delete;

  const std::string& ProviderName() const { return providerName_; }
  // The name for log lines; always the same as ProviderName.
  const std::string& ReportName() const { return providerName_; }
  const std::string& ProviderDllPath() const { return providerDllPath_; }
  const std::string& ProviderCommand() const { return providerCommand_; }
  // The recognised class, or null for a registered client.
  const TSimpleMapiClass* VariantClass() const { return variantClass_; }
  bool ProviderUsesSystemMapi() const { return providerUsesSystemMapi_; }
  bool SelfDetected() const { return variantClass_ != nullptr; }
  void Rename(std::string name) { providerName_ = std::move(name); }

  // The instance for a send, made on first use: by the recognised class, else for the library
  // path; null when there is neither. Passes on the ESimpleMapiError of its creation (and keeps
  // no instance then). For Eudora this may start the Eudora program.
  TCustomSimpleMapi* GetMapi();

 private:
  std::string providerName_;
  std::string providerDllPath_;
  std::string providerCommand_;
  const TSimpleMapiClass* variantClass_;
  bool providerUsesSystemMapi_;
  std::unique_ptr<TCustomSimpleMapi> mapi_;
};

class TSimpleMapiProviders {
 public:
  // Builds the list; never raises for a missing mail program (the list is then empty).
  TSimpleMapiProviders();
  // Destroys the providers from the last to the first.
  ~TSimpleMapiProviders();
  TSimpleMapiProviders(const TSimpleMapiProviders&) = delete;
  TSimpleMapiProviders& operator=(const TSimpleMapiProviders&) = delete;

  int Count() const { return static_cast<int>(providers_.size()); }
  const std::string& Names(int index) const { return Providers(index).ProviderName(); }
  TSimpleMapiProvider& Providers(int index) const {
    return *providers_.at(static_cast<size_t>(index));
  }
  // The position of the provider named `name` (without case), or -1. The Windows name of the
  // system's entry, which earlier versions saved on every platform, finds that entry too.
  int IndexOf(const std::string& name) const;
  // The position of the default provider, or -1 when there is none.
  int DefaultIndex() const;
  // Takes the provider at `index` out of the list; the caller owns it from now on.
  std::unique_ptr<TSimpleMapiProvider> TakeProvider(int index);

 private:
  void AddRegisteredClients(int& systemMapiCount);
  void AddDetectedClasses(int& systemMapiCount);
  // Folds every provider that uses the system's library into one.
  void FoldSystemMapiProviders(int registeredCount);
  void SortByName();

  std::vector<std::unique_ptr<TSimpleMapiProvider>> providers_;
  std::unique_ptr<TRegisteredMailClients> registeredClients_;
  // The recognised classes that are available, with the names they were found under.
  std::vector<std::pair<std::string, const TSimpleMapiClass*>> detectedClasses_;
  const TSimpleMapiProvider* defaultProvider_ = nullptr;
};

}  // namespace sekuvo
