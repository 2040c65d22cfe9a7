/*
 * Walks a mail store and returns the decoded bytes of each attachment that bears the one sought
 * name. The public function decides between mbox file and Maildir and hands files to the parser
 * one by one. For each parsed message GMime calls back once per MIME part, and a small struct
 * passed through its untyped pointer carries the source label and the result vector there. A store
 * or file that cannot be opened ends the whole scan with an exception, so no partial list is
 * returned.
 */
#include "office/MailScan.h"

#include <gmime/gmime.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace sekuvo::office {
namespace {

constexpr const char* kAttachmentName = "NAARZEB.TXT";

// GMime objects are reference counted GObjects, so the owner gives up its reference instead of
// deleting the object.
struct TUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <typename T>
using TGObject = std::unique_ptr<T, TUnref>;

void InitGMime() {
  // GMime has to be initialised before its other calls; the flag lets each scan ask for it while
  // the work is done once.
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Borrowed pointers, valid only while ScanFile handles the current message.
struct TCollect {
  const std::string* source;
  std::vector<TMailAttachment>* found;
};

void CollectPart(GMimeObject* /*parent*/, GMimeObject* part, gpointer data) {
  // Containers such as multiparts also arrive here; only leaf parts have a file name and content.
  if (!GMIME_IS_PART(part)) return;
  const char* name = g_mime_part_get_filename(GMIME_PART(part));
  if (name == nullptr || strcasecmp(name, kAttachmentName) != 0) return;
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
  if (content == nullptr) return;
  const TGObject<GMimeStream> memory(g_mime_stream_mem_new());
  // Writing the wrapper out undoes the transfer encoding, so base64 text arrives as the original
  // bytes.
  if (g_mime_data_wrapper_write_to_stream(content, memory.get()) < 0) return;
  // The array belongs to the memory stream, so its bytes are copied into the result before
  // `memory` goes.
  const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
  const auto* collect = static_cast<TCollect*>(data);
  collect->found->push_back(
      {*collect->source, std::string(reinterpret_cast<const char*>(bytes->data), bytes->len)});
}

// Every message of one file: one message (a Maildir entry) or many (an mbox).
void ScanFile(const std::string& path, bool mbox, std::vector<TMailAttachment>& found) {
  GError* error = nullptr;
  GMimeStream* opened = g_mime_stream_file_open(path.c_str(), "rb", &error);
  if (opened == nullptr) {
    // Copied into a string first, because the message text is freed together with the error.
    const std::string reason = error != nullptr ? error->message : "cannot open";
    if (error != nullptr) g_error_free(error);
    throw EMailScan(path + ": " + reason);
  }
  const TGObject<GMimeStream> stream(opened);
  const TGObject<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
  for (int number = 1; !g_mime_parser_eos(parser.get()); ++number) {
    GMimeMessage* parsed = g_mime_parser_construct_message(parser.get(), nullptr);
    if (parsed == nullptr) break;
    const TGObject<GMimeMessage> message(parsed);
    // Messages of an mbox count from 1, as in "box, message 3"; a Maildir path already names one
    // message.
    const std::string source = mbox ? path + ", message " + std::to_string(number) : path;
    TCollect collect{&source, &found};
    g_mime_message_foreach(message.get(), CollectPart, &collect);
    if (!mbox) break;
  }
}

}  // namespace

std::vector<TMailAttachment> FindSecuredAttachments(const std::string& store) {
  InitGMime();
  std::vector<TMailAttachment> found;
  std::error_code error;
  // The overload with an error code returns false for a missing path instead of throwing, so such
  // a path reaches the exception below.
  if (!std::filesystem::is_directory(store, error)) {
    if (!std::filesystem::is_regular_file(store, error)) {
      throw EMailScan(store + ": neither a Maildir nor an mbox file");
    }
    ScanFile(store, true, found);
    return found;
  }
  std::vector<std::string> messages;
  // Maildir's third folder, tmp, is left out because it holds deliveries still being written.
  for (const char* folder : {"cur", "new"}) {
    const std::filesystem::path dir = std::filesystem::path(store) / folder;
    if (!std::filesystem::is_directory(dir, error)) {
      throw EMailScan(store + ": not a Maildir (no " + folder + " folder)");
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && !name.starts_with("."))
        messages.push_back(entry.path().string());
    }
    if (error) throw EMailScan(dir.string() + ": " + error.message());
  }
  // Directory order is unspecified; sorting full paths makes the result repeatable and puts cur
  // before new.
  std::sort(messages.begin(), messages.end());
  for (const std::string& message : messages) ScanFile(message, false, found);
  return found;
}

}  // namespace sekuvo::office
