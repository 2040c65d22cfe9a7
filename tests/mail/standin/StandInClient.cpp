// A stand-in mail program for the desktop library's tests. Installed under the name of a real
// client (thunderbird, evolution, claws-mail, kmail, sylpheed), it writes its argument vector
// to $STANDIN_RECORDS/<pid>.args (each argument followed by a zero byte), and a second later
// reads the attachments its command line names, the way the real client reads them only when
// the user sends, into $STANDIN_RECORDS/<pid>.attachment (their contents one after the other),
// their paths into $STANDIN_RECORDS/<pid>.paths (each followed by a zero byte).
//
// $STANDIN_MODE says how it behaves towards the caller: "handover" (default) passes the request
// to a background reader and exits 0 at once, like a second start of a running client;
// "stay" keeps running for $STANDIN_STAY seconds (default 10); "fail" exits 3 at once.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Env(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

std::string Decoded(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      result += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

std::string PathOfFileUrl(const std::string& url) {
  return url.rfind("file://", 0) == 0 ? Decoded(url.substr(7)) : url;
}

// The attachment paths as the client of `name` reads them from its command line.
std::vector<std::string> AttachmentPaths(const std::string& name,
                                         const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (name == "thunderbird" && arg == "-compose" && i + 1 < args.size()) {
      for (const std::string& pair : Split(args[i + 1], ',')) {
        if (pair.rfind("attachment=", 0) != 0) continue;
        for (const std::string& url : Split(Decoded(pair.substr(11)), ',')) {
          paths.push_back(PathOfFileUrl(url));
        }
      }
    } else if (name == "evolution" && arg.rfind("mailto:", 0) == 0) {
      const size_t query = arg.find('?');
      if (query == std::string::npos) continue;
      for (const std::string& field : Split(arg.substr(query + 1), '&')) {
        if (field.rfind("attach=", 0) == 0)
          paths.push_back(PathOfFileUrl(Decoded(field.substr(7))));
      }
    } else if ((name == "claws-mail" || name == "sylpheed") && arg == "--attach") {
      for (size_t j = i + 1; j < args.size() && args[j].rfind("--", 0) != 0; ++j) {
        paths.push_back(args[j]);
      }
    } else if (name == "kmail" && arg.rfind("--attach=", 0) == 0) {
      paths.push_back(PathOfFileUrl(arg.substr(9)));
    }
  }
  return paths;
}

void ReadAttachmentsLater(const std::string& name, const std::vector<std::string>& args,
                          const std::string& record) {
  sleep(1);
  std::string contents;
  std::string paths;
  for (const std::string& path : AttachmentPaths(name, args)) {
    std::ifstream in(path, std::ios::binary);
    contents += in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(missing " + path + ")";
    paths += path + '\0';
  }
  std::ofstream(record + ".paths", std::ios::binary) << paths;
  const std::string partial = record + ".attachment.part";
  std::ofstream(partial, std::ios::binary) << contents;
  std::rename(partial.c_str(), (record + ".attachment").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argv[0];
  const std::string name = program.substr(program.rfind('/') + 1);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string record = Env("STANDIN_RECORDS", ".") + "/" + std::to_string(getpid());
  {
    std::ofstream out(record + ".args.part", std::ios::binary);
    for (const std::string& arg : args) out << arg << '\0';
  }
  std::rename((record + ".args.part").c_str(), (record + ".args").c_str());

  const std::string mode = Env("STANDIN_MODE", "handover");
  if (mode == "fail") return 3;
  if (mode == "stay") {
    ReadAttachmentsLater(name, args, record);
    sleep(static_cast<unsigned>(std::atoi(Env("STANDIN_STAY", "10").c_str())));
    return 0;
  }
  if (fork() == 0) {
    ReadAttachmentsLater(name, args, record);
    _exit(0);
  }
  return 0;
}
