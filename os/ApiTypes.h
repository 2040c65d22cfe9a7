/* The Windows API's calling convention and the basic integer types that plain C interface
 * headers of this program share with it (the Simple MAPI records, say).
 *
 * On Windows they are declared exactly as <windows.h> declares them, so that a file may include
 * both in either order without a clash, yet a portable header does not pull in <windows.h>
 * itself (whose macros rename LoadLibrary, MessageBox, GetCurrentDirectory and many other names
 * this program uses). Elsewhere WINAPI is the platform's C calling convention and the types are
 * the widths Windows gives them: ULONG 32 bits, ULONG_PTR as wide as a pointer.
 * Plain C with no other project dependency, so that a library built apart can include it.
 * Declarations only, with no state, for any thread.
 */
#pragma once

#ifdef _WIN32
#ifndef WINAPI
#define WINAPI __stdcall /* ignored by 64-bit compilers, as <windows.h> leaves it */
#endif
typedef unsigned long ULONG;
#ifdef _WIN64
typedef unsigned long long ULONG_PTR;
#else
typedef unsigned long ULONG_PTR;
#endif
#else
#include <stdint.h>
#define WINAPI
typedef uint32_t ULONG;
typedef uintptr_t ULONG_PTR;
#endif
