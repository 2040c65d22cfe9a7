// Building the list of usable mail programs.
#include "mail/ProvEnum.h"

#include <algorithm>
#include <array>

#include "mail/MapiVariants.h"
#include "os/Files.h"
#include "platform/MultLang.h"
#include "resources/StringIds.h"
#include "rtl/SysUtils.h"
#include "task/SKVLog.h"

namespace sekuvo {
namespace {

// The name under which the mail program of each recognised class registers itself, by the
// class's position in the table.
constexpr std::array<const char*, kMapiVariantCount> kRegisteredNames = {
    "Standaard Windows e-mailclient",
    "Exchange",
    "Outlook Express",
    "Lotus Notes",
    "Netscape Messenger",
    "Microsoft Outlook",
    "Microsoft Outlook",
    "Microsoft Outlook",
    "Standaard Windows Messaging",
    "Eudora",
    "Microsoft Outlook",
    "Microsoft Outlook",
    "Internet Mail and News",
};

}  // namespace

std::string SystemMailClientName() { return LoadResString(SEKUVO_SYSTEM_MAIL_CLIENT_TEXT); }

// A null variantClass marks a registered client; SelfDetected relies on this. No mail library
// instance is made here, so building the list stays cheap.
TSimpleMapiProvider::TSimpleMapiProvider(std::string name, std::string dllPath, std::string command,
                                         const TSimpleMapiClass* variantClass, bool usesSystemMapi)
    : providerName_(std::move(name)),
      providerDllPath_(std::move(dllPath)),
      providerCommand_(std::move(command)),
      variantClass_(variantClass),
      providerUsesSystemMapi_(usesSystemMapi) {}

// The recognised class goes before the library path, since its own Create may do more than load a
// library. If creation raises, mapi_ stays null and the next call tries again. The returned
// pointer is borrowed and dies with this provider.
TCustomSimpleMapi* TSimpleMapiProvider::GetMapi() {
  if (mapi_ == nullptr) {
    if (variantClass_ != nullptr) {
      mapi_ = variantClass_->Create(kSendMailProcs);
    } else if (!providerDllPath_.empty()) {
      mapi_ = TCustomSimpleMapi::CreateForLibrary(providerDllPath_, kSendMailProcs);
    }
  }
  return mapi_.get();
}

TSimpleMapiProviders::TSimpleMapiProviders() {
  try {
    registeredClients_ = std::make_unique<TRegisteredMailClients>();
  } catch (const Exception&) {
    // No registered clients; the reason is in the log.
  }

  // The working directory is restored after the catch, so it comes back even when a class test
  // raises halfway.
  const std::string savedDir = os::GetCurrentDirectory();
  try {
    // Starts at 1 because position 0 is the base class, which has no display name and is no
    // program of its own.
    for (int position = 1; position < kMapiVariantCount; ++position) {
      const TSimpleMapiClass& variantClass = VariantClass(position);
      if (variantClass.IsAvailable()) {
        detectedClasses_.emplace_back(variantClass.DisplayName(), &variantClass);
      }
    }
  } catch (const Exception&) {
    // A class whose test fails ends the detection with what was found so far.
  }
  os::SetCurrentDirectory(savedDir);

  int registeredSystemMapi = 0;
  int detectedSystemMapi = 0;
  // Registered clients must come first: they may set the default provider, which
  // AddDetectedClasses tests. Folding needs both counts, and sorting comes last because folding
  // renames an entry and appends it at the end.
  AddRegisteredClients(registeredSystemMapi);
  AddDetectedClasses(detectedSystemMapi);
  // One registered and one detected user of the system library already make 2 and are folded. A
  // single one keeps its own name.
  if (registeredSystemMapi + detectedSystemMapi >= 2) FoldSystemMapiProviders(registeredSystemMapi);
  SortByName();
}

TSimpleMapiProviders::~TSimpleMapiProviders() {
  while (!providers_.empty()) providers_.pop_back();
}

void TSimpleMapiProviders::AddRegisteredClients(int& systemMapiCount) {
  if (registeredClients_ == nullptr) return;
  const TRegisteredMailClient* defaultClient = registeredClients_->DefaultClient();
  for (int i = 0; i < registeredClients_->Count(); ++i) {
    const TRegisteredMailClient& client = registeredClients_->Clients(i);
    auto provider =
        std::make_unique<TSimpleMapiProvider>(client.ClientName(), client.ClientDllPath(),
                                              client.Command(), nullptr, client.UsesSystemMapi());
    // The default is found by address, so DefaultClient must point at the same object that Clients
    // returns. The stored pointer stays valid while the vector grows or is sorted, because only
    // the owning pointers move.
    if (&client == defaultClient) defaultProvider_ = provider.get();
    if (provider->ProviderUsesSystemMapi()) ++systemMapiCount;
    providers_.push_back(std::move(provider));
  }
}

void TSimpleMapiProviders::AddDetectedClasses(int& systemMapiCount) {
  if (detectedClasses_.empty()) return;
  // Without a default, the system's messaging client joins once more under its registered
  // name, so that it can stand for the system's library.
  const TSimpleMapiClass& windowsMessaging = VariantClass(kWindowsMessagingSimpleMapi);
  // The entry is appended before the loop, since growing the vector inside it would invalidate the
  // iteration.
  if (defaultProvider_ == nullptr && windowsMessaging.PassesBaseAvailabilityTest()) {
    detectedClasses_.emplace_back(kRegisteredNames[kWindowsMessagingSimpleMapi], &windowsMessaging);
  }
  for (const auto& [name, variantClass] : detectedClasses_) {
    // Positions 5, 6, 7, 10 and 11 share the name "Microsoft Outlook", so one registered client of
    // that name hides all five classes.
    if (registeredClients_ != nullptr &&
        registeredClients_->IndexOf(
            kRegisteredNames[static_cast<size_t>(VariantIndex(*variantClass))]) >= 0) {
      continue;
    }
    const std::string savedDir = os::GetCurrentDirectory();
    const std::string dllPath = variantClass->MapiDllPath();
    const bool usesSystemMapi = variantClass->UsesSystemMapi();
    if (usesSystemMapi) ++systemMapiCount;
    // The name from detectedClasses_ appears only in these log lines; the provider itself takes
    // the class's DisplayName.
    WriteLogLine(TLogLevel::Info, "SelfDetected " + name + " has DLL " + dllPath);
    std::string command = variantClass->ProgramCommand();
    WriteLogLine(TLogLevel::Info, "SelfDetected " + name + " has cmd " + command);
    os::SetCurrentDirectory(savedDir);
    providers_.push_back(std::make_unique<TSimpleMapiProvider>(
        variantClass->DisplayName(), dllPath, std::move(command), variantClass, usesSystemMapi));
  }
}

// Needs at least one provider that uses the system library; the constructor's test for 2 ensures
// it. With three such entries and two others, the five become three.
void TSimpleMapiProviders::FoldSystemMapiProviders(int registeredCount) {
  std::vector<std::unique_ptr<TSimpleMapiProvider>> folded;
  std::vector<std::unique_ptr<TSimpleMapiProvider>> kept;
  for (auto& provider : providers_) {
    (provider->ProviderUsesSystemMapi() ? folded : kept).push_back(std::move(provider));
  }
  providers_ = std::move(kept);
  // A default that was folded is no longer in the list and may be destroyed when this method
  // returns, so the pointer is cleared here before the chosen entry can take its place.
  if (std::none_of(providers_.begin(), providers_.end(),
                   [this](const auto& provider) { return provider.get() == defaultProvider_; })) {
    defaultProvider_ = nullptr;
  }

  // A single registered client wins; otherwise the last one whose name says OUTLOOK, or the
  // last one of all.
  auto chosen = folded.end();
  auto outlook = folded.end();
  for (auto it = folded.begin(); it != folded.end(); ++it) {
    if (registeredCount == 1 && !(*it)->SelfDetected()) {
      chosen = it;
      break;
    }
    if ((*it)->ProviderName().find("OUTLOOK") != std::string::npos) outlook = it;
  }
  // Stepping back from the end is valid only because folded is not empty.
  if (chosen == folded.end()) chosen = outlook != folded.end() ? outlook : folded.end() - 1;

  (*chosen)->Rename(SystemMailClientName());
  // A default outside the folded group is left alone. The providers not chosen are destroyed with
  // the local vector.
  if (defaultProvider_ == nullptr) defaultProvider_ = chosen->get();
  providers_.push_back(std::move(*chosen));
}

void TSimpleMapiProviders::SortByName() {
  // Entries whose names differ only in case, or not at all, keep their earlier order, so the
  // result is the same for the same input.
  std::stable_sort(providers_.begin(), providers_.end(), [](const auto& a, const auto& b) {
    return CompareText(a->ProviderName(), b->ProviderName()) < 0;
  });
}

int TSimpleMapiProviders::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < providers_.size(); ++i) {
    if (SameText(providers_[i]->ProviderName(), name)) return static_cast<int>(i);
  }
  const std::string windowsName = LoadResString(kSSystemMailClientName);
  // The second search uses the current name of the system entry. The inequality test prevents
  // endless recursion where both names are the same text.
  return SameText(name, windowsName) && windowsName != SystemMailClientName()
             ? IndexOf(SystemMailClientName())
             : -1;
}

// Looks for the object, not its name, so renaming, sorting and duplicate names do not affect the
// answer.
int TSimpleMapiProviders::DefaultIndex() const {
  for (size_t i = 0; i < providers_.size(); ++i) {
    if (providers_[i].get() == defaultProvider_) return static_cast<int>(i);
  }
  return -1;
}

std::unique_ptr<TSimpleMapiProvider> TSimpleMapiProviders::TakeProvider(int index) {
  std::unique_ptr<TSimpleMapiProvider> provider =
      std::move(providers_.at(static_cast<size_t>(index)));
  providers_.erase(providers_.begin() + index);
  // Without this the list would keep a pointer to an object the caller may destroy. DefaultIndex
  // then gives -1, and later entries have moved down by one.
  if (provider.get() == defaultProvider_) defaultProvider_ = nullptr;
  return provider;
}

}  // namespace sekuvo
