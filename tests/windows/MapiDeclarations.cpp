// Built into the recording library of the Windows tests, so that the build fails when the Simple
// MAPI declarations stop living beside <windows.h> (a typedef that clashes with it) or leave the
// published record layout of 32-bit or 64-bit Windows.
#include <windows.h>

#include <cstddef>
#include <type_traits>

#include "mail/MapiTypes.h"

static_assert(std::is_same_v<ULONG, unsigned long> && sizeof(ULONG) == 4);
static_assert(
    std::is_same_v<LPMAPISENDMAIL, ULONG(WINAPI*)(LHANDLE, ULONG_PTR, MapiMessage*, FLAGS, ULONG)>);
// The published layouts: pointers of 8 bytes on 64-bit Windows, of 4 on 32-bit Windows.
constexpr bool k64 = sizeof(void*) == 8;
static_assert(sizeof(MapiRecipDesc) == (k64 ? 40 : 24) && offsetof(MapiRecipDesc, lpszName) == 8 &&
              offsetof(MapiRecipDesc, lpEntryID) == (k64 ? 32 : 20));
static_assert(sizeof(MapiFileDesc) == (k64 ? 40 : 24) &&
              offsetof(MapiFileDesc, lpszPathName) == (k64 ? 16 : 12) &&
              offsetof(MapiFileDesc, lpFileType) == (k64 ? 32 : 20));
static_assert(sizeof(MapiMessage) == (k64 ? 96 : 48) &&
              offsetof(MapiMessage, lpszSubject) == (k64 ? 8 : 4) &&
              offsetof(MapiMessage, flFlags) == (k64 ? 48 : 24) &&
              offsetof(MapiMessage, lpOriginator) == (k64 ? 56 : 28) &&
              offsetof(MapiMessage, nRecipCount) == (k64 ? 64 : 32) &&
              offsetof(MapiMessage, lpRecips) == (k64 ? 72 : 36) &&
              offsetof(MapiMessage, nFileCount) == (k64 ? 80 : 40) &&
              offsetof(MapiMessage, lpFiles) == (k64 ? 88 : 44));
