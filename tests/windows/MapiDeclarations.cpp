// Built into the recording library of the Windows tests, so that the build fails when the Simple
// MAPI declarations stop living beside <windows.h> (a typedef that clashes with it) or leave the
// published record layout of 64-bit Windows.
#include <windows.h>

#include <cstddef>
#include <type_traits>

#include "mail/MapiTypes.h"

static_assert(std::is_same_v<ULONG, unsigned long> && sizeof(ULONG) == 4);
static_assert(
    std::is_same_v<LPMAPISENDMAIL, ULONG(WINAPI*)(LHANDLE, ULONG_PTR, MapiMessage*, FLAGS, ULONG)>);
static_assert(sizeof(MapiRecipDesc) == 40 && offsetof(MapiRecipDesc, lpszName) == 8 &&
              offsetof(MapiRecipDesc, lpEntryID) == 32);
static_assert(sizeof(MapiFileDesc) == 40 && offsetof(MapiFileDesc, lpszPathName) == 16 &&
              offsetof(MapiFileDesc, lpFileType) == 32);
static_assert(sizeof(MapiMessage) == 96 && offsetof(MapiMessage, lpszSubject) == 8 &&
              offsetof(MapiMessage, flFlags) == 48 && offsetof(MapiMessage, lpOriginator) == 56 &&
              offsetof(MapiMessage, nRecipCount) == 64 && offsetof(MapiMessage, lpRecips) == 72 &&
              offsetof(MapiMessage, nFileCount) == 80 && offsetof(MapiMessage, lpFiles) == 88);
