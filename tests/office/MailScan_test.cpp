// An mbox is split into its messages at the lines that begin with "From ", wherever the pieces
// it is read in end, as GMime's mbox parser would split it.
#include "office/MailScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sekuvo::test {
namespace {

using Spans = std::vector<std::pair<uint64_t, uint64_t>>;

Spans Split(const std::string& text, size_t pieceBytes) {
  office::TMboxSplitter splitter;
  for (size_t at = 0; at < text.size(); at += pieceBytes) {
    splitter.Feed(std::string_view(text).substr(at, pieceBytes));
  }
  Spans spans;
  for (const office::TMboxMessage& message : splitter.Finish()) {
    spans.emplace_back(message.begin, message.end);
  }
  return spans;
}

TEST(MboxSplitter, SplitsAtEveryFromLineWhereverThePiecesEnd) {
  struct Case {
    const char* what;
    std::string text;
    Spans messages;  // each without the line break before the next "From " line
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"no message", "no such line\nfrom a\n", {}},
      {"one", "From a\nx\n", {{0, 9}}},
      {"two", "From a\nx\n\nFrom b\ny\n", {{0, 9}, {10, 19}}},
      {"two, CR LF", "From a\r\nx\r\n\r\nFrom b\r\n", {{0, 11}, {13, 21}}},
      {"no line between", "From a\nFrom b\n", {{0, 6}, {7, 14}}},
      {"lines that only look like it",
       "From a\n>From b\nFrom\n From c\nFROM d\nx From e\n",
       {{0, 44}}},
      {"text before the first", "preamble\nFrom a\n", {{9, 16}}},
      {"cut off in the middle", "From a\nFro", {{0, 10}}},
  };
  for (const Case& c : cases) {
    for (const size_t pieceBytes : {size_t{1}, size_t{2}, size_t{5}, c.text.size() + 1}) {
      EXPECT_EQ(Split(c.text, pieceBytes), c.messages) << c.what << ", pieces of " << pieceBytes;
    }
  }
}

}  // namespace
}  // namespace sekuvo::test
