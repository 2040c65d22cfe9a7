#include "pubkey/XMLSimpl.h"

#include <optional>

#include "formats/Unicode.h"
#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

bool IsXMLSpace(char c) { return c == 9 || c == 10 || c == 13 || c == 32; }

// Every element is parsed by a constructor of its own, so nesting costs stack. What the system
// reads is three levels deep; a deeper document from outside must not exhaust the stack.
constexpr int kMaxDepth = 256;

}  // namespace

ESimpleXMLParser::ESimpleXMLParser(std::string nodeName, int32_t position, std::string_view message)
    : Exception("SimpleXMLParser: " + nodeName + ": " + IntToStr(position) + ": " +
                std::string(message)),
      nodeName_(std::move(nodeName)),
      position_(position) {}

TSimpleXMLNode::TSimpleXMLNode(TStream& stream) : FStream(stream) {
  if (NextSignificantToken() != tkStartTag) Fail("TSimpleXMLNode: not a valid XML doc element");
  ParseFromStream();
}

TSimpleXMLNode::TSimpleXMLNode(TSimpleXMLNode& parent)
    : FParent(&parent),
      FStream(parent.FStream),
      FDepth(parent.FDepth + 1),
      FToken(parent.FToken),
      FPushBack(parent.FPushBack) {
  parent.FPushBack = 0;
  if (FDepth > kMaxDepth) Fail("TSimpleXMLNode.ParseFromStream: elements nested too deeply");
  ParseFromStream();
}

TSimpleXMLNode::~TSimpleXMLNode() {
  while (!FChildren.empty()) FChildren.pop_back();
}

const TSimpleXMLNode& TSimpleXMLNode::Child(int index) const {
  if (index < 0 || index >= ChildCount()) RaiseListIndexError(index);
  return *FChildren[static_cast<size_t>(index)];
}

// A failed read is never an error of its own: it ends the token stream.
char TSimpleXMLNode::ReadChar() {
  if (FPushBack != 0 && !FAtEnd) {
    const char c = FPushBack;
    FPushBack = 0;
    return c;
  }
  char c = 0;
  try {
    if (FStream.Read(&c, 1) != 1) FAtEnd = true;
  } catch (const Exception&) {
    FAtEnd = true;
  }
  return FAtEnd ? char{0} : c;
}

TSimpleXMLNode::TToken TSimpleXMLNode::NextToken() {
  const char prev = FChar;
  FChar = ReadChar();
  if (FAtEnd) return FToken = tkEndOfStream;
  switch (FChar) {
    case '<': {
      FChar = ReadChar();
      if (FAtEnd) return FToken = tkMalformed;
      if (FChar == '/') return FToken = tkEndTag;
      if (FChar == '?') return FToken = tkPIOpen;
      if (FChar == '!') {
        ReadChar();
        FChar = ReadChar();
        return FToken = (!FAtEnd && FChar == '-') ? tkCommentOpen : tkMalformed;
      }
      FPushBack = FChar;
      return FToken = tkStartTag;
    }
    case '>':
      if (prev == '-') return FToken = tkCommentClose;
      if (prev == '?') return FToken = tkPIClose;
      return FToken = tkTagClose;
    default:
      return FToken = IsXMLSpace(FChar) ? tkSpace : tkChar;
  }
}

void TSimpleXMLNode::SkipUntil(TToken closer) {
  TToken t;
  do {
    t = NextToken();
  } while (t != closer && t != tkMalformed && t != tkEndOfStream);
}

// Only the first token of each pass is checked for a comment or processing instruction, so two
// of them in a row come back as an opener, which every caller refuses.
TSimpleXMLNode::TToken TSimpleXMLNode::NextSignificantToken() {
  TToken t;
  do {
    t = NextToken();
    if (t == tkCommentOpen || t == tkPIOpen) {
      const TToken closer = t == tkCommentOpen ? tkCommentClose : tkPIClose;
      SkipUntil(closer);
      if (FToken == closer) t = NextToken();
    }
  } while (t == tkSpace);
  return t;
}

std::string TSimpleXMLNode::ReadText() {
  std::string text;
  while (NextSignificantToken() == tkChar) text += FChar;
  return text;
}

std::string TSimpleXMLNode::XMLReadName() {
  std::string name = ReadText();
  if (FToken != tkTagClose) {
    FExpectation = "XMLReadName: TAGCLOSE expected";
    FailExpectation();
  }
  return name;
}

std::string TSimpleXMLNode::XMLReadValue() {
  std::string value = ReadText();
  if (FToken != tkStartTag && FToken != tkEndTag) {
    FExpectation = "XMLReadValue: TAGOPEN expected";
    FailExpectation();
  }
  return value;
}

void TSimpleXMLNode::ParseFromStream() {
  FStartPos = static_cast<int32_t>(FStream.Position() - 2);
  FExpectation = "TSimpleXMLNode.ParseFromStream: expected StartTag";
  if (FToken != tkStartTag) FailExpectation();
  FName = XMLReadName();

  FExpectation = "TSimpleXMLNode.ParseFromStream: expected Children or Value";
  TToken t = NextSignificantToken();
  if (t == tkStartTag) {
    do {
      FChildren.push_back(std::unique_ptr<TSimpleXMLNode>(new TSimpleXMLNode(*this)));
      FExpectation = "TSimpleXMLNode.ParseFromStream: EndTag expected";
      t = NextSignificantToken();
    } while (t == tkStartTag);
    if (t != tkEndTag) FailExpectation();
  } else if (t == tkChar) {
    FValue = FChar;
    FValue += XMLReadValue();
  } else {
    Fail("TSimpleXMLNode.ParseFromStream: expected StartTag or Value");
  }

  FExpectation = "TSimpleXMLNode.ParseFromStream: EndTag expected";
  if (FToken != tkEndTag) FailExpectation();
  if (XMLReadName() != FName) {
    FExpectation = "TSimpleXMLNode.ParseFromStream: no matching EndTag";
    FailExpectation();
  }
}

void TSimpleXMLNode::Fail(std::string_view message) const {
  int32_t position = 0;
  try {
    position = static_cast<int32_t>(FStream.Position());
  } catch (const Exception&) {
  }
  throw ESimpleXMLParser(FName, position, message);
}

std::string XMLStartTag(std::string_view name) { return "<" + std::string(name) + ">"; }

std::string XMLEndTag(std::string_view name) { return "</" + std::string(name) + ">"; }

std::string XMLElement(std::string_view name, std::string_view value) {
  return XMLStartTag(name) + std::string(value) + XMLEndTag(name);
}

namespace {

bool NeedsReference(uint32_t c) {
  if (c == 9 || c == 10 || c == 13) return false;
  return c < 32 || c == '&' || c == '<' || c == '>' || c >= 126;
}

void AppendEscaped(std::string& out, uint32_t c) {
  if (NeedsReference(c)) {
    out += Format("&#x%X;", {c});
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

// Characters are taken from UTF-8; a text that is not valid UTF-8 is read one character per byte
// (Latin-1), as a Windows code page would be. A character beyond U+FFFF is written as one
// reference to its code point, since references to surrogate halves are not well-formed XML.
std::string XMLEscapedElement(std::string_view name, std::string_view value) {
  std::string escaped;
  std::optional<std::u16string> units = os::Utf8ToUtf16(value);
  if (units) {
    for (size_t i = 0; i < units->size(); ++i) {
      uint32_t c = (*units)[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < units->size()) {
        c = 0x10000 + ((c - 0xD800) << 10) + ((*units)[++i] - 0xDC00u);
      }
      AppendEscaped(escaped, c);
    }
  } else {
    for (const char byte : value) AppendEscaped(escaped, static_cast<uint8_t>(byte));
  }
  return XMLStartTag(name) + escaped + XMLEndTag(name);
}

}  // namespace sekuvo
