/*
 * Finds a path under which a confined mail program can read an attachment, trying the Documents
 * portal first and a copy second. PathInSandbox makes the choice; both ways return no value on
 * failure, so a portal that is absent or refuses leads on to the copy. The portal way asks for the
 * mount point, hands over a descriptor and builds the path from the id it gets back. The copy way
 * makes the shared folder, then a fresh subfolder for the file.
 */
#include "providers/desktop/SandboxFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "providers/desktop/Bus.h"
#include "providers/desktop/ComposeRequest.h"

namespace sekuvo::desktop {
namespace {

constexpr const char* kDocumentsName = "org.freedesktop.portal.Documents";
constexpr const char* kDocumentsPath = "/org/freedesktop/portal/documents";
constexpr uint64_t kCallTimeoutUs = uint64_t{10} * 1000 * 1000;
// AddFull's flag that gives a file exported before the same document again.
constexpr uint32_t kReuseExisting = 1;

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The application id under which the portals know a sandboxed program.
std::string PortalAppId(const Sandbox& sandbox) {
  return sandbox.kind == SandboxKind::kSnap ? "snap." + sandbox.appId : sandbox.appId;
}

// The documents' mount point, as the portal reports it (a byte string ending in a zero).
std::string MountPoint(sd_bus* bus) {
  BusError error;
  BusMessage reply;
  if (sd_bus_call_method(bus, kDocumentsName, kDocumentsPath, kDocumentsName, "GetMountPoint",
                         &error.error, &reply.message, "") < 0) {
    return {};
  }
  const void* bytes = nullptr;
  size_t size = 0;
  if (sd_bus_message_read_array(reply.message, 'y', &bytes, &size) < 0 || bytes == nullptr) {
    return {};
  }
  // The array still belongs to the reply message, so it is copied before the message goes out of
  // scope.
  std::string mount(static_cast<const char*>(bytes), size);
  while (!mount.empty() && mount.back() == '\0') mount.pop_back();
  return mount;
}

// A directory `path` of the user's own, made when it is missing; not a symbolic link.
bool OwnDirectory(const std::string& path) {
  // EEXIST goes on to the check below, because the entry found may be a file, a link or another
  // user's directory.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid();
}

std::optional<std::string> CopyIntoSharedFolder(const Sandbox& sandbox, const std::string& path) {
  const std::string shared = SharedRuntimeFolder(sandbox);
  if (shared.empty()) return std::nullopt;
  const std::string parent = shared.substr(0, shared.rfind('/'));
  // mkdir makes one level only, so Flatpak's app directory has to exist before the application's
  // own. For a Snap the parent is the runtime directory itself, which is not created here.
  if (sandbox.kind == SandboxKind::kFlatpak && !OwnDirectory(parent)) return std::nullopt;
  if (!OwnDirectory(shared)) return std::nullopt;
  std::string folder = shared + "/sekuvo-XXXXXX";
  // mkdtemp replaces the six X in place and makes a new folder, so two attachments with the same
  // file name do not collide.
  if (mkdtemp(folder.data()) == nullptr) return std::nullopt;
  const std::string copy = folder + "/" + BaseName(path);
  if (!CopyToNewFile(path, copy)) {
    rmdir(folder.c_str());
    return std::nullopt;
  }
  return copy;
}

}  // namespace

std::string SharedRuntimeFolder(const Sandbox& sandbox) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The id becomes part of a path: a slash in it or a leading dot, as in "..", could lead out of
  // the runtime directory.
  if (runtime == nullptr || runtime[0] != '/' || sandbox.appId.empty() ||
      sandbox.appId.find('/') != std::string::npos || sandbox.appId[0] == '.') {
    return {};
  }
  switch (sandbox.kind) {
    case SandboxKind::kFlatpak:
      return std::string(runtime) + "/app/" + sandbox.appId;
    case SandboxKind::kSnap:
      return std::string(runtime) + "/snap." + sandbox.appId;
    case SandboxKind::kNone:
      break;
  }
  return {};
}

std::optional<std::string> ExportThroughDocumentsPortal(const std::string& path,
                                                        const std::string& appId) {
  Bus bus;
  if (sd_bus_open_user(&bus.bus) < 0) return std::nullopt;
  const std::string mount = MountPoint(bus.bus);
  if (mount.empty()) return std::nullopt;
  // The portal takes the file as a descriptor that only names it (O_PATH), so that it can
  // check what the caller may reach.
  const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  BusMessage call;
  BusMessage reply;
  BusError error;
  const char* permissions[] = {"read", nullptr};
  int r = sd_bus_message_new_method_call(bus.bus, &call.message, kDocumentsName, kDocumentsPath,
                                         kDocumentsName, "AddFull");
  // The message keeps its own duplicate of the descriptor, which is why fd can be closed below
  // whether or not the call succeeded.
  if (r >= 0) r = sd_bus_message_append(call.message, "ah", 1, fd);
  if (r >= 0) r = sd_bus_message_append(call.message, "us", kReuseExisting, appId.c_str());
  if (r >= 0) r = sd_bus_message_append_strv(call.message, const_cast<char**>(permissions));
  if (r >= 0) r = sd_bus_call(bus.bus, call.message, kCallTimeoutUs, &error.error, &reply.message);
  close(fd);
  if (r < 0) return std::nullopt;
  char** ids = nullptr;
  if (sd_bus_message_read_strv(reply.message, &ids) < 0 || ids == nullptr) return std::nullopt;
  std::string id = ids[0] != nullptr ? ids[0] : "";
  for (char** each = ids; *each != nullptr; ++each) free(*each);
  free(ids);
  if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
  // With mount /run/user/1000/doc, id 1a2b and path /tmp/x/a.txt this is
  // /run/user/1000/doc/1a2b/a.txt.
  const std::string exported = mount + "/" + id + "/" + BaseName(path);
  // A path that cannot be read from this side counts as a failed export, so PathInSandbox goes on
  // to the copy.
  if (access(exported.c_str(), R_OK) != 0) return std::nullopt;
  return exported;
}

std::optional<std::string> PathInSandbox(const Sandbox& sandbox, const std::string& path) {
  if (sandbox.kind == SandboxKind::kNone) return path;
  if (!sandbox.appId.empty()) {
    if (auto exported = ExportThroughDocumentsPortal(path, PortalAppId(sandbox))) return exported;
  }
  return CopyIntoSharedFolder(sandbox, path);
}

}  // namespace sekuvo::desktop
