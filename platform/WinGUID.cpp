#include "platform/WinGUID.h"

#include <cstdio>

#include "rtl/Exception.h"

namespace sekuvo {

TGUID NewGuid() {
  TGUID guid;
  if (!os::CreateGuid(guid)) RaiseLastOSError();
  return guid;
}

std::string GuidToText(const TGUID& guid) {
  char text[39];
  const auto& d = guid.data4;
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1,
                unsigned{guid.data2}, unsigned{guid.data3}, unsigned{d[0]}, unsigned{d[1]},
                unsigned{d[2]}, unsigned{d[3]}, unsigned{d[4]}, unsigned{d[5]}, unsigned{d[6]},
                unsigned{d[7]});
  return text;
}

}  // namespace sekuvo
