// A resource of the running program, found by type and name ("#101" for number 101).
//
// The resource bytes belong to the program and stay valid while it runs; the object only
// refers to them and releases nothing. Any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "rtl/Classes.h"
#include "rtl/Exception.h"

namespace sekuvo {

class EWin32CustomResource : public Exception {
  using Exception::Exception;
};

class TWin32CustomResource : public TObject {
 public:
  // Loads the resource from the program itself. Raises EWin32CustomResource with the system's
  // text when there is no such resource or it is empty.
  TWin32CustomResource(std::string_view resName, std::string_view resType);

  // Writes the resource bytes; EWin32CustomResource "Some data not written" when the stream
  // takes fewer.
  void SaveToStream(TStream& stream) const;
  uint32_t Size() const { return FSize; }
  const void* Data() const { return FData; }

 private:
  void Load(std::string_view resName, std::string_view resType);

  uint32_t FSize = 0;
  const void* FData = nullptr;
};

}  // namespace sekuvo
