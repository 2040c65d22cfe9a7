/*
 * Hands a ComposeRequest to the desktop's Email portal over the user's D-Bus session and waits a
 * limited time for the outcome. ComposeThroughPortal checks the portal's version, opens the
 * attachments, subscribes to the Response signal, calls ComposeEmail and then runs the bus until
 * OnResponse fills the shared ResponseWait. The subscription must come before the call, or an
 * early answer could be lost. Failures before the portal accepts the call give an error code;
 * after that, silence counts as success.
 */
#include "providers/desktop/EmailPortal.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "providers/desktop/Bus.h"

namespace sekuvo::desktop {
namespace {

constexpr const char* kDestination = "org.freedesktop.portal.Desktop";
constexpr const char* kObjectPath = "/org/freedesktop/portal/desktop";
constexpr const char* kEmailInterface = "org.freedesktop.portal.Email";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr uint64_t kCallTimeoutUs = uint64_t{10} * 1000 * 1000;
// The portal may ask the user which program to use before it answers.
constexpr uint64_t kResponseTimeoutUs = uint64_t{30} * 1000 * 1000;
// The portal's version that knows "addresses", "cc" and "bcc".
constexpr uint32_t kRecipientListsVersion = 3;

// The portal's answer codes.
constexpr uint32_t kResponseSuccess = 0;
constexpr uint32_t kResponseCancelled = 1;

// Ends the signal subscription. In ComposeThroughPortal it is declared after the ResponseWait that
// the callback writes to, so it is destroyed first and no callback can reach a dead object.
struct Slot {
  sd_bus_slot* slot = nullptr;
  ~Slot() { sd_bus_slot_unref(slot); }
};

// Owns the opened attachments and closes them on every return path. sd-bus duplicates a descriptor
// when it is appended, so the message does not depend on these.
struct Descriptors {
  std::vector<int> fds;
  ~Descriptors() {
    for (const int fd : fds) close(fd);
  }
};

struct ResponseWait {
  bool answered = false;
  // Neither success nor cancelled, so it would map to MAPI_E_FAILURE if it were ever read unset.
  uint32_t response = 2;
};

int OnResponse(sd_bus_message* message, void* userdata, sd_bus_error*) {
  auto* wait = static_cast<ResponseWait*>(userdata);
  // A signal whose code cannot be read leaves `answered` false, and the wait goes on.
  if (sd_bus_message_read(message, "u", &wait->response) >= 0) wait->answered = true;
  return 0;
}

uint64_t NowUs() {
  // The monotonic clock keeps the deadline right when the system time is changed.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
}

// The path of the request object the portal will make for our token (the sender's unique name
// without ':' and with '_' for '.').
std::string RequestPath(const char* uniqueName, const std::string& token) {
  // ":1.42" becomes "1_42", giving /org/freedesktop/portal/desktop/request/1_42/ and the token.
  std::string sender = uniqueName[0] == ':' ? uniqueName + 1 : uniqueName;
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kObjectPath) + "/request/" + sender + "/" + token;
}

// Appends one dictionary entry, a string key with a variant value. As in the helpers below, the
// first negative result skips the remaining steps and is returned.
int AppendString(sd_bus_message* m, const char* key, const std::string& value) {
  int r = sd_bus_message_open_container(m, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(m, "s", key);
  if (r >= 0) r = sd_bus_message_append(m, "v", "s", value.c_str());
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

int AppendStrings(sd_bus_message* m, const char* key, const std::vector<std::string>& values) {
  int r = sd_bus_message_open_container(m, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(m, "s", key);
  // A variant holding an array is built by hand: entry, variant and array are opened in that order
  // and closed in reverse.
  if (r >= 0) r = sd_bus_message_open_container(m, 'v', "as");
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
  for (size_t i = 0; r >= 0 && i < values.size(); ++i) {
    r = sd_bus_message_append(m, "s", values[i].c_str());
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

int AppendDescriptors(sd_bus_message* m, const char* key, const std::vector<int>& fds) {
  int r = sd_bus_message_open_container(m, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(m, "s", key);
  if (r >= 0) r = sd_bus_message_open_container(m, 'v', "ah");
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "h");
  for (size_t i = 0; r >= 0 && i < fds.size(); ++i) r = sd_bus_message_append(m, "h", fds[i]);
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

// The options of ComposeEmail for `request`, in the form the portal's `version` reads.
int AppendOptions(sd_bus_message* m, const ComposeRequest& request, uint32_t version,
                  const std::string& token, const std::vector<int>& fds) {
  // The entries must be appended while this array is open. Empty fields are left out rather than
  // sent as empty values.
  int r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r >= 0) r = AppendString(m, "handle_token", token);
  // The portal refuses anything but a bare address; a name alone stays for the user to fill.
  const std::vector<std::string> to = Addresses(request.to);
  const std::vector<std::string> cc = Addresses(request.cc);
  const std::vector<std::string> bcc = Addresses(request.bcc);
  if (version >= kRecipientListsVersion) {
    if (r >= 0 && !to.empty()) r = AppendStrings(m, "addresses", to);
    if (r >= 0 && !cc.empty()) r = AppendStrings(m, "cc", cc);
    if (r >= 0 && !bcc.empty()) r = AppendStrings(m, "bcc", bcc);
  } else if (r >= 0 && !to.empty()) {
    // Taking only the first address loses nothing, because ComposeThroughPortal has already turned
    // away requests with more for such a portal.
    r = AppendString(m, "address", to[0]);
  }
  if (r >= 0 && !request.subject.empty()) r = AppendString(m, "subject", request.subject);
  if (r >= 0 && !request.body.empty()) r = AppendString(m, "body", request.body);
  if (r >= 0 && !fds.empty()) r = AppendDescriptors(m, "attachment_fds", fds);
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

}  // namespace

// MAPI_E_FAILURE lets the caller, Compose, go on to xdg-email; any other code is its final result.
// Attachments that cannot be opened and a cancel by the user therefore end the attempt.
ULONG ComposeThroughPortal(const ComposeRequest& request) {
  Bus bus;
  if (sd_bus_open_user(&bus.bus) < 0) return MAPI_E_FAILURE;
  uint32_t version = 0;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL
  const int got = sd_bus_get_property_trivial(bus.bus, kDestination, kObjectPath, kEmailInterface,
                                              "version", &error, 'u', &version);
  sd_bus_error_free(&error);
  if (got < 0 || version == 0) return MAPI_E_FAILURE;
  // An older portal takes one address only: it cannot carry the message.
  if (version < kRecipientListsVersion &&
      (Addresses(request.to).size() > 1 || !Addresses(request.cc).empty() ||
       !Addresses(request.bcc).empty())) {
    return MAPI_E_FAILURE;
  }

  Descriptors files;
  for (const Attachment& attachment : request.attachments) {
    // The portal receives open descriptors instead of paths, so it needs no access to the path
    // itself.
    const int fd = open(attachment.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    files.fds.push_back(fd);
  }

  const char* uniqueName = nullptr;
  if (sd_bus_get_unique_name(bus.bus, &uniqueName) < 0) return MAPI_E_FAILURE;
  // Process id and clock make the token differ between calls, and its letters, digits and
  // underscore are all allowed in an object path.
  const std::string token = "sekuvo" + std::to_string(getpid()) + "_" + std::to_string(NowUs());
  std::string requestPath = RequestPath(uniqueName, token);
  ResponseWait wait;
  Slot match;
  if (sd_bus_match_signal(bus.bus, &match.slot, kDestination, requestPath.c_str(),
                          kRequestInterface, "Response", OnResponse, &wait) < 0) {
    return MAPI_E_FAILURE;
  }

  BusMessage call;
  BusMessage reply;
  if (sd_bus_message_new_method_call(bus.bus, &call.message, kDestination, kObjectPath,
                                     kEmailInterface, "ComposeEmail") < 0 ||
      sd_bus_message_append(call.message, "s", "") < 0 ||
      AppendOptions(call.message, request, version, token, files.fds) < 0) {
    return MAPI_E_FAILURE;
  }
  // This waits only for the reply with the request's handle, not for the user's choice. Signals
  // that arrive meanwhile stay queued for sd_bus_process below.
  const int called = sd_bus_call(bus.bus, call.message, kCallTimeoutUs, &error, &reply.message);
  sd_bus_error_free(&error);
  if (called < 0) return MAPI_E_FAILURE;
  const char* handle = nullptr;
  if (sd_bus_message_read(reply.message, "o", &handle) < 0) return MAPI_E_FAILURE;
  // A portal that does not honour the token answers on the path it names.
  if (requestPath != handle) {
    // The handle points into the reply message, so it is copied. The old subscription is dropped
    // before its slot is reused, or its reference would leak.
    requestPath = handle;
    sd_bus_slot_unref(match.slot);
    match.slot = nullptr;
    if (sd_bus_match_signal(bus.bus, &match.slot, kDestination, requestPath.c_str(),
                            kRequestInterface, "Response", OnResponse, &wait) < 0) {
      // The portal has already accepted the call; a failure here would make Compose try xdg-email
      // and could open a second window.
      return SUCCESS_SUCCESS;
    }
  }

  // One deadline covers the whole wait, so unrelated bus traffic cannot extend it.
  const uint64_t end = NowUs() + kResponseTimeoutUs;
  while (!wait.answered) {
    const int processed = sd_bus_process(bus.bus, nullptr);
    if (processed < 0) break;
    // A positive result means something was handled and more may be queued, so it processes again
    // before sleeping. At 0 it sleeps for the time that is left.
    if (processed > 0) continue;
    const uint64_t now = NowUs();
    if (now >= end || sd_bus_wait(bus.bus, end - now) < 0) break;
  }
  // No answer in time: the portal holds the request and the open files.
  if (!wait.answered) return SUCCESS_SUCCESS;
  // Only a received answer can turn the accepted call into an abort or a failure.
  if (wait.response == kResponseSuccess) return SUCCESS_SUCCESS;
  return wait.response == kResponseCancelled ? MAPI_USER_ABORT : MAPI_E_FAILURE;
}

}  // namespace sekuvo::desktop
