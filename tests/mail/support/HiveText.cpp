#include "tests/mail/support/HiveText.h"

namespace sekuvo::testing {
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

}  // namespace sekuvo::testing
