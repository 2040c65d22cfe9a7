#include "tests/mail/support/HiveText.h"

namespace sekuvo::test {
namespace {

std::string Quoted(const std::string& text) {
  std::string result = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') result += '\\';
    result += c;
  }
  return result + "\"";
}

}  // namespace

std::string Block(const std::string& key, const HiveValues& values) {
  std::string block = "[" + key + "]\r\n";
  for (const auto& [name, value] : values) {
    block += (name.empty() ? std::string("@") : Quoted(name)) + "=" + Quoted(value) + "\r\n";
  }
  return block + "\r\n";
}

std::string ClientsHive(const std::string& defaultName,
                        const std::vector<RegisteredClient>& clients) {
  const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Clients\\mail";
  std::string hive = Block(key, defaultName.empty() ? HiveValues{} : HiveValues{{"", defaultName}});
  for (const RegisteredClient& client : clients) {
    hive += Block(key + "\\" + client.name,
                  client.library.empty() ? HiveValues{} : HiveValues{{"DLLPath", client.library}});
    if (!client.command.empty()) {
      hive += Block(key + "\\" + client.name + "\\shell\\open\\command", {{"", client.command}});
    }
  }
  return hive;
}

}  // namespace sekuvo::test
