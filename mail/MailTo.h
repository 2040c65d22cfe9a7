// The mail programs registered with the system under the machine key "Software\Clients\mail".
//
// Each subkey there names a mail program and may name its Simple MAPI library ("DLLPath",
// "DLLPathEx") and the command that opens it ("shell\open\command"); the key's default value
// names the system's default mail program. TRegisteredMailClients reads that key once, keeps one
// TRegisteredMailClient per usable program, in the order of the registry, and owns them. The
// registry is only read; every finding is logged. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/Exception.h"

namespace sekuvo {

class ERegisteredMailClient : public Exception {
  using Exception::Exception;
};

class TRegisteredMailClient {
 public:
  // Reads and checks the client `name`. Raises when its key cannot be opened or its library is
  // not found on the search path (ERegisteredMailClient), or when its key or its command key
  // has a default value that is not a text (ERegistryException).
  explicit TRegisteredMailClient(const std::string& name);

  const std::string& ClientName() const { return clientName_; }
  // The command that opens the program, environment references expanded; empty when none.
  const std::string& Command() const { return command_; }
  // The full path of the library as found on the search path.
  const std::string& DllPath() const { return dllPath_; }
  // DllPath, or "MAPI32.DLL" when it is empty.
  std::string ClientDllPath() const;
  // The library is the system's MAPI32.DLL (both found on the search path, compared without
  // case).
  bool UsesSystemMapi() const;

 private:
  std::string clientName_;
  std::string command_;
  std::string dllPath_;
};

class TRegisteredMailClients {
 public:
  // Reads every client; unusable ones are left out. Raises ERegisteredMailClient when the key
  // is missing or has no subkeys at all.
  TRegisteredMailClients();
  TRegisteredMailClients(const TRegisteredMailClients&) = delete;
  TRegisteredMailClients& operator=(const TRegisteredMailClients&) = delete;

  int Count() const { return static_cast<int>(clients_.size()); }
  const TRegisteredMailClient& Clients(int index) const {
    return *clients_.at(static_cast<size_t>(index));
  }
  // The position of the client named `name` (without case), or -1.
  int IndexOf(const std::string& name) const;
  // The client the key's default value names (without case), or null. Kept once found.
  const TRegisteredMailClient* DefaultClient();

 private:
  std::vector<std::unique_ptr<TRegisteredMailClient>> clients_;
  const TRegisteredMailClient* defaultClient_ = nullptr;
};

}  // namespace sekuvo
