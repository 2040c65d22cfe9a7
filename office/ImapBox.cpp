#include "office/ImapBox.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <sstream>

namespace sekuvo::office {
namespace {

constexpr const char* kHandledKeyword = "SekuvoOpened";

CURL* Handle(void* curl) { return static_cast<CURL*>(curl); }

size_t Collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// The mailbox URL without a trailing slash, so that ";UID=n" can follow it.
std::string MailboxUrl(const std::string& url) {
  return url.ends_with('/') ? url.substr(0, url.size() - 1) : url;
}

}  // namespace

std::string ShownUrl(const std::string& url) {
  const size_t scheme = url.find("://"), at = url.find('@');
  if (scheme == std::string::npos || at == std::string::npos || at < scheme) return url;
  const size_t slash = url.find('/', scheme + 3);
  if (slash != std::string::npos && slash < at) return url;
  return url.substr(0, scheme + 3) + url.substr(at + 1);
}

TImapBox::TImapBox(TImapSettings settings) : settings_(std::move(settings)) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (!settings_.url.starts_with("imaps://") && !settings_.url.starts_with("imap://")) {
    throw EImapBox(settings_.url + " is not an imaps:// or imap:// URL");
  }
  curl_ = curl_easy_init();
  if (curl_ == nullptr) throw EImapBox("cannot start libcurl");
  CURL* curl = Handle(curl_);
  // TLS always: implicit for imaps://, STARTTLS or nothing for imap://.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "imap,imaps");
  if (!settings_.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.caFile.c_str());
  if (!settings_.user.empty()) curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.user.c_str());
  if (!settings_.password.empty()) {
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.password.c_str());
  }
}

TImapBox::~TImapBox() {
  curl_easy_cleanup(Handle(curl_));
  std::fill(settings_.password.begin(), settings_.password.end(), '\0');
}

void TImapBox::Perform(const std::string& what) {
  const CURLcode code = curl_easy_perform(Handle(curl_));
  if (code != CURLE_OK) {
    throw EImapBox(what + " on " + ShownUrl(settings_.url) + ": " + curl_easy_strerror(code));
  }
}

std::string TImapBox::Command(const std::string& command) {
  CURL* curl = Handle(curl_);
  received_.clear();
  curl_easy_setopt(curl, CURLOPT_URL, MailboxUrl(settings_.url).c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received_);
  Perform(command.substr(0, command.find(' ', 4)));
  return received_;
}

std::vector<uint64_t> TImapBox::Unhandled() {
  const std::string answer = Command(std::string("UID SEARCH UNKEYWORD ") + kHandledKeyword);
  std::vector<uint64_t> uids;
  std::istringstream lines(answer);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with("* SEARCH")) continue;
    std::istringstream numbers(line.substr(8));
    for (uint64_t uid = 0; numbers >> uid;) uids.push_back(uid);
  }
  return uids;
}

void TImapBox::Fetch(uint64_t uid, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw EImapBox("cannot write " + path);
  CURL* curl = Handle(curl_);
  curl_easy_setopt(curl, CURLOPT_URL,
                   (MailboxUrl(settings_.url) + "/;UID=" + std::to_string(uid)).c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
  try {
    Perform("fetching message " + std::to_string(uid));
  } catch (...) {
    std::fclose(file);
    throw;
  }
  if (std::fclose(file) != 0) throw EImapBox("cannot write " + path);
}

void TImapBox::MarkHandled(uint64_t uid, const std::string& folder) {
  if (folder.find_first_of("\"\\\r\n") != std::string::npos) {
    throw EImapBox("the folder name " + folder + " holds a quote, backslash or line break");
  }
  const std::string id = std::to_string(uid);
  Command("UID STORE " + id + " +FLAGS (" + kHandledKeyword + " \\Seen)");
  if (!folder.empty()) Command("UID MOVE " + id + " \"" + folder + "\"");
}

void TImapBox::MarkUnseen(uint64_t uid) {
  Command("UID STORE " + std::to_string(uid) + " -FLAGS (\\Seen)");
}

}  // namespace sekuvo::office
