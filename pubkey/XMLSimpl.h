// The program's only XML support: a reader for a narrow subset and four element writers.
//
// TSimpleXMLNode parses one element with all its descendants from a byte stream into a
// read-only tree (name, text, children) in its constructor. The subset: elements hold either
// child elements or non-empty text, no attributes, white space ignored everywhere (also inside
// text), comments and processing instructions skipped, no entity decoding, one byte is one
// character. The document element owns the tree; the stream is borrowed and must outlive the
// parse only. Elements nested more than 256 deep are refused. A tree is used by one thread at a
// time.
//
// The writers build tag text; only XMLEscapedElement escapes, and only the value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/Exception.h"

namespace sekuvo {

// Message: "SimpleXMLParser: " + node name + ": " + stream position + ": " + what failed.
class ESimpleXMLParser : public Exception {
 public:
  ESimpleXMLParser(std::string nodeName, int32_t position, std::string_view message);
  int32_t Position() const { return position_; }
  const std::string& NodeName() const { return nodeName_; }

 private:
  std::string nodeName_;
  int32_t position_;
};

class TSimpleXMLNode : public TObject {
 public:
  // Parses the document element from the stream's current position. Raises ESimpleXMLParser.
  explicit TSimpleXMLNode(TStream& stream);
  ~TSimpleXMLNode() override;
  TSimpleXMLNode(const TSimpleXMLNode&) = delete;
  TSimpleXMLNode& operator=(const TSimpleXMLNode&) = delete;

  const std::string& Name() const { return FName; }
  // The element's text; empty for an element with children.
  const std::string& Value() const { return FValue; }
  // nullptr for the document element.
  const TSimpleXMLNode* Parent() const { return FParent; }
  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  // Children in document order; EListError "List index out of bounds (%d)" outside the range.
  const TSimpleXMLNode& Child(int index) const;

  enum TToken : uint8_t {
    tkEndOfStream,
    tkMalformed,
    tkStartTag,
    tkEndTag,
    tkTagClose,
    tkSpace,
    tkCommentOpen,
    tkCommentClose,
    tkPIOpen,
    tkPIClose,
    tkChar,
  };

 private:
  // A child whose start-tag opener `parent` has just read.
  explicit TSimpleXMLNode(TSimpleXMLNode& parent);

  char ReadChar();
  TToken NextToken();
  TToken NextSignificantToken();
  void SkipUntil(TToken closer);
  std::string ReadText();
  std::string XMLReadName();
  std::string XMLReadValue();
  void ParseFromStream();
  [[noreturn]] void Fail(std::string_view message) const;
  [[noreturn]] void FailExpectation() const { Fail(FExpectation); }

  TSimpleXMLNode* FParent = nullptr;
  TStream& FStream;
  int FDepth = 0;  // 0 for the document element
  int32_t FStartPos = 0;
  bool FAtEnd = false;
  TToken FToken = tkEndOfStream;
  char FPushBack = 0;
  char FChar = 0;
  std::string FName;
  std::string FValue;
  std::vector<std::unique_ptr<TSimpleXMLNode>> FChildren;
  std::string FExpectation;
};

std::string XMLStartTag(std::string_view name);
std::string XMLEndTag(std::string_view name);
// The value goes in unchanged.
std::string XMLElement(std::string_view name, std::string_view value);
// The value (UTF-8, the system's 8-bit text) escaped: "&", "<", ">", control characters other
// than tab, line feed and carriage return, and every character from 126 up are written as
// "&#x" + uppercase hexadecimal code + ";". A byte that is not part of valid UTF-8 is taken as
// the character of the same number.
std::string XMLEscapedElement(std::string_view name, std::string_view value);

}  // namespace sekuvo
