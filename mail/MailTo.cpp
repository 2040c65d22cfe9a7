// Reading the registered mail clients.
#include "mail/MailTo.h"

#include "mail/MapiLookup.h"
#include "platform/SKVReg.h"
#include "rtl/SysUtils.h"
#include "task/SKVLog.h"

namespace sekuvo {
namespace {

// Turns the machine's mail client key into a list of usable clients. The list constructor gathers
// the subkey names and builds one client from each, and a client that raises while being built is
// dropped. Building a client settles its library first, through the look-ups of MapiLookup, and
// its command second, so a client without a findable library never reaches its command. The
// default client is resolved later, on request, against the list already built.
const std::string kClientsKey = "Software\\Clients\\mail";
const std::string kNoClients =
    "No valid MS registered Mail Clients found at HKLM\\SW\\Clients\\mail";

// The machine hive, opened for reading only.
class TMachineRegistry : public TRORegistry {
 public:
  TMachineRegistry() { SetRootKey(HKEY_LOCAL_MACHINE); }
};

// A text value that is missing or of another type reads as empty.
std::string ReadTextOrEmpty(const TRegistry& registry, const std::string& name) {
  try {
    return registry.ReadString(name);
  } catch (const ERegistryException&) {
    return {};
  }
}

}  // namespace

TRegisteredMailClient::TRegisteredMailClient(const std::string& name) : clientName_(name) {
  const std::string key = kClientsKey + "\\" + name;
  TMachineRegistry registry;
  if (!registry.OpenKeyReadOnly(key)) {
    const std::string message = "Mail client not found: " + name;
    WriteLogLine(TLogLevel::Error, message);
    throw ERegisteredMailClient(message);
  }
  // The result is dropped on purpose; the call is made for the exception it can raise.
  registry.ReadString("");  // a default value that is not a text makes the client unusable
  std::string library = ReadTextOrEmpty(registry, "DLLPath");
  const std::string libraryEx = ReadTextOrEmpty(registry, "DLLPathEx");
  registry.CloseKey();

  if (library.empty()) {
    WriteLogLine(TLogLevel::Warning,
                 "Mail Client " + name + " has no mapi DLLPath, trying DllPathEx");
    if (!libraryEx.empty()) {
      WriteLogLine(TLogLevel::Warning,
                   "Mail Client " + name + " has no mapi DLLPath, using DllPathEx");
      library = libraryEx;
    } else {
      WriteLogLine(TLogLevel::Warning,
                   "Mail Client " + name + " has no mapi DLLPath, nor DLLPathEx, using default");
      library = "MAPI32.DLL";
    }
  }
  // An expansion too long for ExpandEnvironment comes back empty, finds nothing below and so ends
  // in the same exception as a library that does not exist.
  const std::string expanded = ExpandEnvironment(library);
  dllPath_ = FindOnSearchPath(expanded);
  if (dllPath_.empty()) {
    const std::string message =
        "Mail client " + name + " has non existing dll " + expanded + " configured";
    WriteLogLine(TLogLevel::Warning, message);
    throw ERegisteredMailClient(message);
  }
  WriteLogLine(TLogLevel::Info, "Mail Client " + name + " has DLL " + dllPath_);

  // A missing command key is only logged, but a command that is not a text raises here and loses
  // the client, although its library was found.
  if (registry.OpenKeyReadOnly(key + "\\shell\\open\\command")) {
    command_ = registry.ReadString("");
    if (!command_.empty()) command_ = ExpandEnvironment(command_);
    WriteLogLine(TLogLevel::Info, "Mail client " + name + " cmd = " + command_);
    registry.CloseKey();
  } else {
    WriteLogLine(TLogLevel::Info, "Mail client " + name + " has no command configured");
  }
}

std::string TRegisteredMailClient::ClientDllPath() const {
  return dllPath_.empty() ? "MAPI32.DLL" : dllPath_;
}

bool TRegisteredMailClient::UsesSystemMapi() const {
  // Both names go through the same search before they are compared, because the stored path is a
  // full one and would not equal the bare file name.
  return UpperCase(FindOnSearchPath(ClientDllPath())) == UpperCase(FindOnSearchPath("MAPI32.DLL"));
}

TRegisteredMailClients::TRegisteredMailClients() {
  TStringList names;
  {
    TMachineRegistry registry;
    if (registry.OpenKeyReadOnly(kClientsKey)) {
      registry.GetKeyNames(names);
      registry.CloseKey();
    }
  }
  for (int i = 0; i < names.Count(); ++i) {
    const std::string& name = names.Strings(i);
    try {
      auto client = std::make_unique<TRegisteredMailClient>(name);
      if (!name.empty()) clients_.push_back(std::move(client));
    } catch (const Exception&) {
      // An unusable client is left out; its reason is in the log.
    }
  }
  // Tests the subkey names, not the clients kept: when subkeys exist but none is usable, the
  // constructor succeeds with an empty list.
  if (names.Count() == 0) {
    WriteLogLine(TLogLevel::Warning, kNoClients);
    throw ERegisteredMailClient(kNoClients);
  }
}

int TRegisteredMailClients::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < clients_.size(); ++i) {
    if (SameText(clients_[i]->ClientName(), name)) return static_cast<int>(i);
  }
  return -1;
}

// The pointer refers to a client owned by this list and must not outlive it. A null result is not
// kept, so the next call reads the registry again.
const TRegisteredMailClient* TRegisteredMailClients::DefaultClient() {
  if (defaultClient_ != nullptr) return defaultClient_;
  TMachineRegistry registry;
  if (!registry.OpenKeyReadOnly(kClientsKey)) return nullptr;
  const std::string name = ReadTextOrEmpty(registry, "");
  registry.CloseKey();
  if (name.empty()) return nullptr;
  const int index = IndexOf(name);
  // A default client that was left out as unusable has no index here and gives null.
  if (index >= 0) defaultClient_ = clients_[static_cast<size_t>(index)].get();
  return defaultClient_;
}

}  // namespace sekuvo
