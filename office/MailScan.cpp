#include "office/MailScan.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <mutex>

namespace sekuvo::office {
namespace {

constexpr size_t kPieceBytes = size_t{64} * 1024;

struct TUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <typename T>
using TGObject = std::unique_ptr<T, TUnref>;

void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// The part's content read through a decoder of its transfer encoding.
std::string FeedContent(GMimePart* part, const TMailVisitor::TTake& take) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (content == nullptr) return std::string();
  GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
  if (raw == nullptr || g_mime_stream_reset(raw) < 0) return "cannot read the part";
  const TGObject<GMimeStream> decoded(g_mime_stream_filter_new(raw));
  const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
  if (encoding != GMIME_CONTENT_ENCODING_DEFAULT) {
    const TGObject<GMimeFilter> filter(g_mime_filter_basic_new(encoding, FALSE));
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(decoded.get()), filter.get());
  }
  std::array<char, kPieceBytes> piece{};
  for (;;) {
    const ssize_t got = g_mime_stream_read(decoded.get(), piece.data(), piece.size());
    if (got < 0) return "cannot read the part";
    if (got == 0) return std::string();
    take({piece.data(), static_cast<size_t>(got)});
  }
}

// Every part below `object` that holds content, forwarded messages included.
void VisitParts(GMimeObject* object, const std::string& source, const TMailVisitor& visitor) {
  if (object == nullptr) return;
  if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* forwarded = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (forwarded != nullptr) VisitParts(g_mime_message_get_mime_part(forwarded), source, visitor);
  } else if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
      VisitParts(g_mime_multipart_get_part(multipart, i), source, visitor);
    }
  } else if (GMIME_IS_PART(object)) {
    visitor.part(source, [object](const TMailVisitor::TTake& take) {
      return FeedContent(GMIME_PART(object), take);
    });
  }
}

}  // namespace

std::vector<TMessageFile> MessageFilesOf(const std::string& store) {
  std::error_code error;
  if (!std::filesystem::is_directory(store, error)) {
    if (!std::filesystem::is_regular_file(store, error)) {
      throw EMailScan(store + ": neither a Maildir nor an mbox file" +
                      (error ? " (" + error.message() + ")" : std::string()));
    }
    return {{store, true, ""}};
  }
  std::vector<TMessageFile> messages;
  for (const char* folder : {"cur", "new"}) {
    const std::filesystem::path dir = std::filesystem::path(store) / folder;
    if (!std::filesystem::is_directory(dir, error)) {
      throw EMailScan(store + ": not a Maildir (no " + folder + " folder)");
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && !name.starts_with(".")) {
        messages.push_back({entry.path().string(), false, ""});
      }
    }
    if (error) throw EMailScan(dir.string() + ": " + error.message());
  }
  std::sort(messages.begin(), messages.end(),
            [](const TMessageFile& a, const TMessageFile& b) { return a.path < b.path; });
  return messages;
}

void ScanMessageFile(const TMessageFile& file, const TMailVisitor& visitor) {
  InitGMime();
  GError* error = nullptr;
  GMimeStream* opened = g_mime_stream_file_open(file.path.c_str(), "rb", &error);
  if (opened == nullptr) {
    const std::string reason = error != nullptr ? error->message : "cannot open";
    if (error != nullptr) g_error_free(error);
    throw EMailScan(file.path + ": " + reason);
  }
  const TGObject<GMimeStream> stream(opened);
  const TGObject<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), file.mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
  for (int number = 1; !g_mime_parser_eos(parser.get()); ++number) {
    GMimeMessage* parsed = g_mime_parser_construct_message(parser.get(), nullptr);
    if (parsed == nullptr) break;
    const TGObject<GMimeMessage> message(parsed);
    const std::string& name = file.name.empty() ? file.path : file.name;
    const std::string source = file.mbox ? name + ", message " + std::to_string(number) : name;
    VisitParts(g_mime_message_get_mime_part(message.get()), source, visitor);
    visitor.messageEnd(source);
    if (!file.mbox) break;
  }
}

}  // namespace sekuvo::office
