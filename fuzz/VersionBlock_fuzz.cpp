// Reads arbitrary bytes as a raw version resource, with the block parser and with the query
// function. Any outcome other than a listed error code, a crash, a read outside the bytes, or a
// block reaching past its parent is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "os/Errors.h"
#include "platform/FVerInfo.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every block lies inside its parent, its value inside itself, and it can be found again by
// its key from its parent.
void CheckBlock(const sekuvo::TVersionBlock& block, size_t limit) {
  Check(block.Offset() + block.Length() <= limit);
  Check(block.ValueOffset() + block.ValueSize() <= block.Offset() + block.Length());
  (void)block.ValueAsText();
  for (int i = 0; i < block.Count(); ++i) {
    const sekuvo::TVersionBlock& child = block.Items(i);
    Check(child.Offset() >= block.Offset());
    CheckBlock(child, block.Offset() + block.Length());
    if (child.Key().find('\\') == std::string::npos && !child.Key().empty()) {
      Check(block.Find(child.Key()) != nullptr);
    }
  }
}

void Read(const std::string& data, bool useQueryApi) {
  sekuvo::TFileVersionInfo info;
  info.SetUseQueryApi(useQueryApi);
  info.LoadFromData(data);
  const int32_t error = info.ErrorCode();
  Check(error == 0 || error == sekuvo::os::kErrorBadFormat ||
        error == sekuvo::os::kErrorInvalidData || error == sekuvo::os::kErrorNoData ||
        error == sekuvo::os::kErrorCantRead);
  if (const sekuvo::TVersionBlock* root = info.RootBlock()) CheckBlock(*root, data.size());
  if (error != 0) {
    Check(info.StringBlocks().Count() == 0);
    return;
  }
  Check(info.FixedInfo().size() >= 16);
  Check(info.StringBlocks().Count() <= info.Translations().Count());
  for (int i = 0; i < info.StringBlocks().Count(); ++i) {
    const sekuvo::TFileVersionStringBlock& strings = info.StringBlocks()[i];
    Check(strings.Count() > 0);
    Check(info.Translations().Find(strings.Language(), strings.CodePage()) != nullptr);
    (void)strings.GetString(sekuvo::vsOriginalFilename);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Read(bytes, false);
  Read(bytes, true);
  return 0;
}
