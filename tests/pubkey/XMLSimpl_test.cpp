/*
 * Pins down a small XML reader and the functions that write tags. The reader's tests turn text
 * into a stream, build a node tree from it and compare the tree, flattened by Shape, or the
 * complete error message. The tables record the reader's own dialect, which is narrower than XML:
 * blanks in text vanish, references stay undecoded and empty elements are refused. The writers are
 * compared as plain strings, and one test feeds their output back to the reader.
 */
#include "pubkey/XMLSimpl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/pubkey/support/PubkeyTestSupport.h"
#include "tests/support/MemoryStreams.h"
#include "tests/support/MessageOf.h"

namespace sekuvo {
namespace {

using test::MessageOf;
using test::StreamOf;

// The tree as one line: name=value for a text element, name(children...) otherwise.
std::string Shape(const TSimpleXMLNode& node) {
  // A node without children is shown as text. So <a><b>x</b><c>y</c></a> becomes a(b=x,c=y): the
  // recursion ends at b and c.
  if (node.ChildCount() == 0) return node.Name() + "=" + node.Value();
  std::string shape = node.Name() + "(";
  for (int i = 0; i < node.ChildCount(); ++i) {
    if (i > 0) shape += ",";
    shape += Shape(node.Child(i));
  }
  return shape + ")";
}

struct ParseCase {
  const char* input;
  const char* shape;
};

// GoogleTest finds this by argument type and prints the XML for a failing case instead of the raw
// bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.input; }

class XmlReaderAccepts : public ::testing::TestWithParam<ParseCase> {};

TEST_P(XmlReaderAccepts, BuildsTheTree) {
  auto stream = StreamOf(GetParam().input);
  // The node built from the stream is the document element itself, not a wrapper around it, so the
  // shape starts with that element's name.
  const TSimpleXMLNode document(*stream);
  EXPECT_EQ(Shape(document), GetParam().shape);
}

// Blanks are dropped inside text as well as around it, so " 1 2 " reads as 12. They vanish from
// tags too: <a b="c"> becomes an element named ab="c", and its end tag has to repeat the attribute
// to match. Whatever follows the document element is left unread, which is why trailing garbage
// does no harm.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlReaderAccepts,
    ::testing::Values(ParseCase{"<a>x</a>", "a=x"}, ParseCase{"<a> 1 2 </a>", "a=12"},
                      ParseCase{"<a>\r\n\t1\n2</a>", "a=12"},
                      ParseCase{"<a><b>x</b> <!-- note --> <c>y</c></a>", "a(b=x,c=y)"},
                      ParseCase{"<a><b><c>1</c></b><d>2</d></a>", "a(b(c=1),d=2)"},
                      ParseCase{"<?xml version=\"1.0\"?> <!-- c --><k>v</k>", "k=v"},
                      ParseCase{"<?xml version=\"1.0\"?>\n<!-- c -->\n<k>v</k>", "k=v"},
                      ParseCase{"<a>x <!-- in text --> y</a>", "a=xy"},
                      ParseCase{"<a b=\"c\">v</a b=\"c\">", "ab=\"c\"=v"},
                      ParseCase{"<a>&#x3C;</a>", "a=&#x3C;"},
                      ParseCase{"<a>x</a>trailing garbage <", "a=x"},
                      ParseCase{"<a>x</a >", "a=x"}));

struct ErrorCase {
  const char* input;
  const char* message;  // the whole message, with node name and position
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.input; }

class XmlReaderRefuses : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(XmlReaderRefuses, WithNodeNamePositionAndReason) {
  auto stream = StreamOf(GetParam().input);
  EXPECT_EQ(MessageOf<ESimpleXMLParser>([&] { TSimpleXMLNode document(*stream); }),
            GetParam().message);
}

// The number is the count of bytes read when the error was noticed. In <a></a> it is 5: three for
// <a>, then < and /, which show that neither a child nor text follows. The name before it stays
// empty until a start tag has been read completely. A comment directly after the declaration is
// refused at byte 25, 21 for the declaration and 4 for <!--, although the accepted documents show
// that a blank between the two makes it valid.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlReaderRefuses,
    ::testing::Values(
        ErrorCase{"<a></a>",
                  "SimpleXMLParser: a: 5: TSimpleXMLNode.ParseFromStream: expected StartTag or "
                  "Value"},
        ErrorCase{"<a> </a>",
                  "SimpleXMLParser: a: 6: TSimpleXMLNode.ParseFromStream: expected StartTag or "
                  "Value"},
        ErrorCase{"<a>",
                  "SimpleXMLParser: a: 3: TSimpleXMLNode.ParseFromStream: expected StartTag or "
                  "Value"},
        ErrorCase{"<?xml version=\"1.0\"?><!-- c --><k>v</k>",
                  "SimpleXMLParser: : 25: TSimpleXMLNode: not a valid XML doc element"},
        ErrorCase{"\xEF\xBB\xBF<a>x</a>",
                  "SimpleXMLParser: : 1: TSimpleXMLNode: not a valid XML doc element"},
        ErrorCase{"", "SimpleXMLParser: : 0: TSimpleXMLNode: not a valid XML doc element"},
        ErrorCase{"<a>x<b>y</b></a>",
                  "SimpleXMLParser: a: 6: TSimpleXMLNode.ParseFromStream: EndTag expected"},
        ErrorCase{"<a><b>y</b>x</a>",
                  "SimpleXMLParser: a: 12: TSimpleXMLNode.ParseFromStream: EndTag expected"},
        ErrorCase{"<a>x</A>",
                  "SimpleXMLParser: a: 8: TSimpleXMLNode.ParseFromStream: no matching EndTag"},
        ErrorCase{"<a>x</b>",
                  "SimpleXMLParser: a: 8: TSimpleXMLNode.ParseFromStream: no matching EndTag"},
        ErrorCase{"<a-><x>1</x></a->", "SimpleXMLParser: : 4: XMLReadName: TAGCLOSE expected"},
        ErrorCase{"<a?>1</a?>", "SimpleXMLParser: : 4: XMLReadName: TAGCLOSE expected"},
        ErrorCase{"<a", "SimpleXMLParser: : 2: XMLReadName: TAGCLOSE expected"},
        ErrorCase{"<a>x>y</a>", "SimpleXMLParser: a: 5: XMLReadValue: TAGOPEN expected"},
        ErrorCase{"<a>x", "SimpleXMLParser: a: 4: XMLReadValue: TAGOPEN expected"},
        ErrorCase{"<a><b>x</b>",
                  "SimpleXMLParser: a: 11: TSimpleXMLNode.ParseFromStream: EndTag expected"},
        ErrorCase{"<a><b>x</c></a>",
                  "SimpleXMLParser: b: 11: TSimpleXMLNode.ParseFromStream: no matching EndTag"}));

TEST(XmlReader, ErrorCarriesPositionAndNodeName) {
  auto stream = StreamOf("<a>x</b>");
  try {
    TSimpleXMLNode document(*stream);
    FAIL();
  } catch (const ESimpleXMLParser& error) {
    // The position and name are also available as fields, so that callers need not take the
    // message apart. All 8 bytes were read, as the mismatch shows once the end tag is complete.
    EXPECT_EQ(error.Position(), 8);
    EXPECT_EQ(error.NodeName(), "a");
  }
}

TEST(XmlReader, ReadsFromTheCurrentPositionAndStopsAfterTheDocumentElement) {
  auto stream = StreamOf("skip<k>v</k><next>");
  // Reading starts behind "skip", at 4, and the element <k>v</k> has 8 bytes, so the stream must
  // stand at 12. A reader that fetched even one byte ahead would break callers that go on reading
  // from there.
  stream->SetPosition(4);
  const TSimpleXMLNode document(*stream);
  EXPECT_EQ(document.Value(), "v");
  EXPECT_EQ(stream->Position(), 12);
}

TEST(XmlReader, ChildrenKnowTheirParentAndRefuseIndexesOutOfRange) {
  auto stream = StreamOf("<a><b>1</b><c>2</c></a>");
  const TSimpleXMLNode document(*stream);
  EXPECT_EQ(document.Parent(), nullptr);
  ASSERT_EQ(document.ChildCount(), 2);
  // The child points back to the address of the document object, so the parent has to stay in
  // place while its children are used.
  EXPECT_EQ(document.Child(1).Parent(), &document);
  EXPECT_EQ(document.Child(0).ChildCount(), 0);
  EXPECT_THROW(document.Child(2), EListError);
  EXPECT_THROW(document.Child(-1), EListError);
}

TEST(XmlReader, RefusesNestingDeeperThanTheLimitInsteadOfExhaustingTheStack) {
  std::string deep;
  // The tags are never closed; the depth error must come before the end of the data is reached.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  auto stream = StreamOf(deep);
  EXPECT_THAT(MessageOf<ESimpleXMLParser>([&] { TSimpleXMLNode document(*stream); }),
              ::testing::Optional(::testing::HasSubstr("nested too deeply")));

  std::string nested, closing;
  for (int i = 0; i < 200; ++i) {
    nested += "<a>";
    closing += "</a>";
  }
  // The innermost element needs the x, because an empty one would be refused for another reason.
  // Together the two halves place the limit somewhere from 200 levels up to below 100000.
  auto accepted = StreamOf(nested + "x" + closing);
  EXPECT_NO_THROW(TSimpleXMLNode{*accepted});
}

// A stream whose reads fail by raising: the reader treats that as the end of the data.
class TRaisingStream : public TMemoryStream {
 public:
  int32_t Read(void*, int32_t) override { throw EReadError("Stream read error"); }
};

// The result is the same message as for an empty stream, at position 0, and the EReadError itself
// does not reach the caller.
TEST(XmlReader, AStreamThatRaisesOnReadEndsTheDocument) {
  TRaisingStream stream;
  EXPECT_EQ(MessageOf<ESimpleXMLParser>([&] { TSimpleXMLNode document(stream); }),
            "SimpleXMLParser: : 0: TSimpleXMLNode: not a valid XML doc element");
}

// Neither names nor values are changed here, so a caller with arbitrary text needs
// XMLEscapedElement for the value.
TEST(XmlWriters, BuildTagsWithoutEscapingTheName) {
  EXPECT_EQ(XMLStartTag("a&b"), "<a&b>");
  EXPECT_EQ(XMLEndTag("n"), "</n>");
  EXPECT_EQ(XMLElement("n", "x<y"), "<n>x<y</n>");
}

struct EscapeCase {
  const char* value;
  const char* element;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.value; }

class XmlEscapedElement : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscapedElement, WritesCharacterReferences) {
  EXPECT_EQ(XMLEscapedElement("n", GetParam().value), GetParam().element);
}

// Each character outside the plain printable range becomes one reference with its code point in
// uppercase hexadecimal, without leading zeros. The bytes C3 A9 are decoded first: 3 times 64 plus
// 0x29 gives 0xE9, so one reference is written, not two. A lone E9 is not valid UTF-8 and is taken
// as Latin-1, with the same result. Tab, CR and LF pass unchanged, and the tilde is already
// escaped while } is not.
INSTANTIATE_TEST_SUITE_P(
    Values, XmlEscapedElement,
    ::testing::Values(EscapeCase{"x<y", "<n>x&#x3C;y</n>"}, EscapeCase{"a&b", "<n>a&#x26;b</n>"},
                      EscapeCase{"1>0", "<n>1&#x3E;0</n>"}, EscapeCase{"\x01", "<n>&#x1;</n>"},
                      EscapeCase{"\x0B\x0C\x1F", "<n>&#xB;&#xC;&#x1F;</n>"},
                      EscapeCase{"\t\r\n", "<n>\t\r\n</n>"}, EscapeCase{" !}~", "<n> !}&#x7E;</n>"},
                      EscapeCase{"\x7F", "<n>&#x7F;</n>"},
                      EscapeCase{"caf\xC3\xA9", "<n>caf&#xE9;</n>"},       // é in UTF-8
                      EscapeCase{"\xE2\x82\xAC", "<n>&#x20AC;</n>"},       // euro sign
                      EscapeCase{"\xF0\x9F\x98\x80", "<n>&#x1F600;</n>"},  // beyond U+FFFF
                      EscapeCase{"caf\xE9", "<n>caf&#xE9;</n>"},           // not UTF-8: Latin-1
                      EscapeCase{"", "<n></n>"}));

// Writer and reader are not symmetrical: <n></n> can be written but not read back, so a caller
// must treat empty values separately.
TEST(XmlEscapedElement, AnEmptyValueWritesAnElementTheReaderRefuses) {
  auto stream = StreamOf(XMLEscapedElement("n", ""));
  EXPECT_THROW(TSimpleXMLNode{*stream}, ESimpleXMLParser);
}

}  // namespace
}  // namespace sekuvo
