/*
 * Walks mail messages with GMime and hands each content part to a visitor as a feed that decodes
 * it piece by piece. MessageFilesOf lists the files of a store; ScanMessageFile then parses one
 * file from start to end. For an mbox there is a second way: MboxMessagesOf finds the byte range
 * of each message, and ScanMboxMessage parses a single range. Both ways meet in ScanMessages,
 * which names the message, visits its tree of parts and then reports its end.
 */
#include "office/MailScan.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "office/Opener.h"

namespace sekuvo::office {
namespace {

// The most that one call of a part's taker receives; a part's memory use stays at this buffer,
// whatever its size.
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
  // The rewind makes each feed start at the beginning of the content, even when the stream was
  // read before.
  if (raw == nullptr || g_mime_stream_reset(raw) < 0) return "cannot read the part";
  const TGObject<GMimeStream> decoded(g_mime_stream_filter_new(raw));
  const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
  if (encoding != GMIME_CONTENT_ENCODING_DEFAULT) {
    // FALSE asks for decoding rather than encoding. The filter stream takes its own reference to
    // the filter, so this one may be dropped at the end of the block.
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
    // A multipart is only a container: its children are visited in order, and it is not handed to
    // the visitor itself.
    for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
      VisitParts(g_mime_multipart_get_part(multipart, i), source, visitor);
    }
  } else if (GMIME_IS_PART(object)) {
    // The feed holds a bare pointer into the message, which ScanMessages frees after messageEnd.
    // The visitor must therefore use it before returning and not keep it for later.
    visitor.part(source, [object](const TMailVisitor::TTake& take) {
      return FeedContent(GMIME_PART(object), take);
    });
  }
}

TGObject<GMimeStream> OpenStream(const TMessageFile& file) {
  // GMime must be initialised before its first use; both scans begin by opening a stream, so doing
  // it here covers them.
  InitGMime();
  GError* error = nullptr;
  GMimeStream* opened = g_mime_stream_file_open(file.path.c_str(), "rb", &error);
  if (opened == nullptr) {
    const std::string reason = error != nullptr ? error->message : "cannot open";
    if (error != nullptr) g_error_free(error);
    throw EMailScan(file.path + ": " + reason);
  }
  return TGObject<GMimeStream>(opened);
}

// The messages of `stream`, numbered from `first` in an mbox: every one in an mbox, the one of
// a Maildir entry.
void ScanMessages(const TMessageFile& file, GMimeStream* stream, size_t first,
                  const TMailVisitor& visitor) {
  const TGObject<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
  g_mime_parser_set_format(parser.get(), file.mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
  const std::string& name = file.name.empty() ? file.path : file.name;
  // Counting starts at the caller's number because a single message cut out of an mbox is also the
  // first one its parser sees: with first = 3 it is still reported as "message 3".
  for (size_t number = first; !g_mime_parser_eos(parser.get()); ++number) {
    GMimeMessage* parsed = g_mime_parser_construct_message(parser.get(), nullptr);
    if (parsed == nullptr) break;
    const TGObject<GMimeMessage> message(parsed);
    const std::string source = file.mbox ? name + ", message " + std::to_string(number) : name;
    VisitParts(g_mime_message_get_mime_part(message.get()), source, visitor);
    visitor.messageEnd(source);
    if (!file.mbox) break;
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
    // When the folder cannot be opened, the iterator starts at its end and the loop does nothing;
    // the check of the error after it raises the failure, so that an unreadable folder does not
    // look empty.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && !name.starts_with(".")) {
        messages.push_back({entry.path().string(), false, ""});
      }
    }
    if (error) throw EMailScan(dir.string() + ": " + error.message());
  }
  // Directory order is unspecified; sorting by path gives the same order on each run, with cur
  // before new.
  std::sort(messages.begin(), messages.end(),
            [](const TMessageFile& a, const TMessageFile& b) { return a.path < b.path; });
  return messages;
}

void ScanMessageFile(const TMessageFile& file, const TMailVisitor& visitor) {
  const TGObject<GMimeStream> stream = OpenStream(file);
  ScanMessages(file, stream.get(), 1, visitor);
}

// State carries over between calls, so "Fr" at the end of one piece and "om " at the start of the
// next still match. For "From a\n\nFrom b\n" the first match opens a message at 0. The newline at
// 7 makes 8 a line start; the match there ends the first message at 8 - 1 = 7 and opens the second
// at 8, which Finish ends at 15.
void TMboxSplitter::Feed(std::string_view piece) {
  static constexpr std::string_view kFromLine = "From ";
  size_t at = 0;
  while (at < piece.size()) {
    if (matched_ == kNoLineStart) {
      const void* newline = std::memchr(piece.data() + at, '\n', piece.size() - at);
      if (newline == nullptr) break;
      const auto end = static_cast<size_t>(static_cast<const char*>(newline) - piece.data());
      // When the newline is the first byte of a piece, a CR before it was the last byte of the
      // previous piece, hence lastByte_.
      lineBreak_ = (end > 0 ? piece[end - 1] : lastByte_) == '\r' ? 2 : 1;
      at = end + 1;
      lineStart_ = fed_ + at;
      matched_ = 0;
    } else if (piece[at] != kFromLine[matched_]) {
      matched_ = kNoLineStart;  // the byte is looked at again: it may end this line
    } else if (++at, ++matched_ == kFromLine.size()) {
      // The line break before a "From " line is that line's, not the message's.
      if (!messages_.empty()) {
        messages_.back().end = std::max(messages_.back().begin, lineStart_ - lineBreak_);
      }
      // The end 0 is a placeholder until the next "From " line or Finish sets it.
      messages_.push_back({lineStart_, 0});
      matched_ = kNoLineStart;
    }
  }
  if (!piece.empty()) lastByte_ = piece.back();
  fed_ += piece.size();
}

std::vector<TMboxMessage> TMboxSplitter::Finish() const {
  std::vector<TMboxMessage> messages = messages_;
  if (!messages.empty()) messages.back().end = fed_;
  return messages;
}

std::vector<TMboxMessage> MboxMessagesOf(const TMessageFile& file) {
  TMboxSplitter splitter;
  const std::string problem =
      ReadInPieces(file.path, [&](std::string_view piece) { splitter.Feed(piece); });
  if (!problem.empty()) throw EMailScan(file.path + ": " + problem);
  return splitter.Finish();
}

void ScanMboxMessage(const TMessageFile& file, size_t number, TMboxMessage where,
                     const TMailVisitor& visitor) {
  // Each call opens the file anew, so threads scanning the same mbox do not share a read position.
  // The substream reads through this stream, which is declared first and so released last.
  const TGObject<GMimeStream> whole = OpenStream(file);
  const TGObject<GMimeStream> message(g_mime_stream_substream(
      whole.get(), static_cast<gint64>(where.begin), static_cast<gint64>(where.end)));
  ScanMessages(file, message.get(), number, visitor);
}

}  // namespace sekuvo::office
