// A stand-in for the desktop's Email portal, for the desktop library's tests: it takes the name
// org.freedesktop.portal.Desktop on the session bus of $DBUS_SESSION_BUS_ADDRESS and answers
// org.freedesktop.portal.Email.ComposeEmail like the real portal: it returns the request
// object's path and sends that request's Response signal with the code given as its second
// argument (0 done, 1 cancelled, 2 failed). Everything a call carried goes to the record file
// named by its first argument, one "key=value" line each (lists as key[0], key[1], ...; each
// attachment descriptor as its file name and its contents); a file "<record>.ready" appears
// once the name is taken.
//   StandInPortal <record file> <response code> [<version>]
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string gRecord;
uint32_t gResponse = 0;
uint32_t gVersion = 4;

std::string FileNameOf(int fd) {
  char target[4096] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  const std::string path(target, length > 0 ? static_cast<size_t>(length) : 0);
  return path.substr(path.rfind('/') + 1);
}

std::string ContentsOf(int fd) {
  std::string contents;
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
    if (got <= 0) break;
    contents.append(buffer, static_cast<size_t>(got));
    offset += got;
  }
  return contents;
}

// Reads the a{sv} options into `out`; the handle_token into `token`.
int ReadOptions(sd_bus_message* m, std::string& out, std::string& token) {
  int r = sd_bus_message_enter_container(m, 'a', "{sv}");
  while (r >= 0 && (r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    const char* type = nullptr;
    r = sd_bus_message_read(m, "s", &key);
    if (r >= 0) r = sd_bus_message_peek_type(m, nullptr, &type);
    if (r < 0) return r;
    const std::string signature = type;
    if (signature == "s") {
      const char* value = nullptr;
      r = sd_bus_message_read(m, "v", "s", &value);
      if (std::string(key) == "handle_token") token = value;
      out += std::string(key) + "=" + value + "\n";
    } else if (signature == "as" || signature == "ah") {
      r = sd_bus_message_enter_container(m, 'v', signature.c_str());
      if (r >= 0) r = sd_bus_message_enter_container(m, 'a', signature.c_str() + 1);
      for (int i = 0; r >= 0; ++i) {
        const std::string item = std::string(key) + "[" + std::to_string(i) + "]";
        if (signature == "as") {
          const char* value = nullptr;
          r = sd_bus_message_read(m, "s", &value);
          if (r > 0) out += item + "=" + value + "\n";
        } else {
          int fd = -1;
          r = sd_bus_message_read(m, "h", &fd);
          if (r > 0) {
            out += item + ".name=" + FileNameOf(fd) + "\n";
            out += item + ".contents=" + ContentsOf(fd) + "\n";
          }
        }
        if (r == 0) break;
      }
      if (r >= 0) r = sd_bus_message_exit_container(m);
      if (r >= 0) r = sd_bus_message_exit_container(m);
    } else {
      out += std::string(key) + "=(type " + signature + ")\n";
      r = sd_bus_message_skip(m, "v");
    }
    if (r >= 0) r = sd_bus_message_exit_container(m);
  }
  if (r >= 0) r = sd_bus_message_exit_container(m);
  return r;
}

int ComposeEmail(sd_bus_message* m, void*, sd_bus_error*) {
  const char* parent = nullptr;
  int r = sd_bus_message_read(m, "s", &parent);
  std::string options;
  std::string token = "t";
  if (r >= 0) r = ReadOptions(m, options, token);
  if (r < 0) return r;
  {
    std::ofstream out(gRecord + ".part", std::ios::binary);
    out << "parent_window=" << parent << "\n" << options;
  }
  std::rename((gRecord + ".part").c_str(), gRecord.c_str());

  std::string sender = sd_bus_message_get_sender(m) + 1;
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
  r = sd_bus_reply_method_return(m, "o", path.c_str());
  if (r < 0) return r;
  sd_bus* bus = sd_bus_message_get_bus(m);
  sd_bus_message* signal = nullptr;
  r = sd_bus_message_new_signal(bus, &signal, path.c_str(), "org.freedesktop.portal.Request",
                                "Response");
  if (r >= 0) r = sd_bus_message_set_destination(signal, sd_bus_message_get_sender(m));
  if (r >= 0) r = sd_bus_message_append(signal, "ua{sv}", gResponse, 0);
  if (r >= 0) r = sd_bus_send(bus, signal, nullptr);
  sd_bus_message_unref(signal);
  return r < 0 ? r : 1;
}

int Version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
  return sd_bus_message_append(reply, "u", gVersion);
}

const sd_bus_vtable kEmailVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", Version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("ComposeEmail", "sa{sv}", "o", ComposeEmail, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  gRecord = argv[1];
  gResponse = static_cast<uint32_t>(std::atoi(argv[2]));
  if (argc > 3) gVersion = static_cast<uint32_t>(std::atoi(argv[3]));
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return 1;
  if (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/portal/desktop",
                               "org.freedesktop.portal.Email", kEmailVtable, nullptr) < 0 ||
      sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0) < 0) {
    return 1;
  }
  std::ofstream(gRecord + ".ready") << "ready\n";
  for (;;) {
    const int r = sd_bus_process(bus, nullptr);
    if (r < 0) return 1;
    if (r == 0 && sd_bus_wait(bus, UINT64_MAX) < 0) return 1;
  }
}
