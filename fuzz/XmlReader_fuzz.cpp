// Reads arbitrary bytes as an XML document. A document that is accepted must be a tree in the
// reader's subset (every element has children or non-empty text without white space), and
// writing it back with the element writers must read as the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pubkey/XMLSimpl.h"
#include "rtl/Classes.h"

namespace {

using sekuvo::TSimpleXMLNode;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool HasSpace(const std::string& text) {
  return text.find_first_of("\t\n\r ") != std::string::npos;
}

// The tree as text, through the writers; checks the subset on the way.
std::string Written(const TSimpleXMLNode& node) {
  Check(!HasSpace(node.Name()) && !HasSpace(node.Value()));
  if (node.ChildCount() == 0) {
    Check(!node.Value().empty());
    return sekuvo::XMLElement(node.Name(), node.Value());
  }
  Check(node.Value().empty());
  std::string children;
  for (int i = 0; i < node.ChildCount(); ++i) {
    Check(node.Child(i).Parent() == &node);
    children += Written(node.Child(i));
  }
  return sekuvo::XMLElement(node.Name(), children);
}

std::string Parsed(const std::string& text) {
  sekuvo::TMemoryStream stream;
  stream.Write(text.data(), static_cast<int32_t>(text.size()));
  stream.SetPosition(0);
  const TSimpleXMLNode document(stream);
  return Written(document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string written;
  try {
    written = Parsed(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const sekuvo::ESimpleXMLParser&) {
    return 0;
  }
  Check(Parsed(written) == written);
  return 0;
}
