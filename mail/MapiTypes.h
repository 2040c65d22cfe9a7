/* The Simple MAPI records, constants and the MAPISendMail entry point.
 *
 * A Simple MAPI library is a shared object that exports MAPISendMail with the Windows API's
 * calling convention (WINAPI: __stdcall on 32-bit Windows, the C convention everywhere else) and
 * these records: the published Simple MAPI layout with the platform's pointer size. The mail
 * layer fills the records and calls the entry point; the provider libraries receive them. This
 * header is plain C whose only project dependency is os/ApiTypes.h (which takes ULONG, ULONG_PTR
 * and WINAPI from <windows.h> on Windows), so that a provider library can include it alone.
 * The records hold borrowed pointers only: whoever fills them owns the strings and arrays they
 * point to, for as long as the call lasts.
 * Declarations only, with no state: the thread that fills the records makes the call with them.
 */
#pragma once

#include <stdint.h>

#include "os/ApiTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef ULONG FLAGS;
typedef ULONG_PTR LHANDLE;

typedef struct MapiRecipDesc {
  ULONG ulReserved;
  ULONG ulRecipClass; /* MAPI_ORIG, MAPI_TO, MAPI_CC or MAPI_BCC */
  char* lpszName;
  char* lpszAddress; /* "SMTP:" followed by the e-mail address */
  ULONG ulEIDSize;
  void* lpEntryID;
} MapiRecipDesc;

typedef struct MapiFileDesc {
  ULONG ulReserved;
  FLAGS flFlags;
  ULONG nPosition; /* 0xFFFFFFFF: no position in the note text */
  char* lpszPathName;
  char* lpszFileName; /* the name the recipient sees */
  void* lpFileType;
} MapiFileDesc;

typedef struct MapiMessage {
  ULONG ulReserved;
  char* lpszSubject;
  char* lpszNoteText;
  char* lpszMessageType;
  char* lpszDateReceived;
  char* lpszConversationID;
  FLAGS flFlags;
  MapiRecipDesc* lpOriginator;
  ULONG nRecipCount;
  MapiRecipDesc* lpRecips;
  ULONG nFileCount;
  MapiFileDesc* lpFiles;
} MapiMessage;

/* Recipient classes. */
#define MAPI_ORIG 0u
#define MAPI_TO 1u
#define MAPI_CC 2u
#define MAPI_BCC 3u

/* Flags of MAPISendMail. */
#define MAPI_LOGON_UI 0x00000001u
#define MAPI_NEW_SESSION 0x00000002u
#define MAPI_DIALOG 0x00000008u

/* A file position that places the attachment nowhere in the note text. */
#define MAPI_NO_POSITION 0xFFFFFFFFu

/* Result codes. */
#define SUCCESS_SUCCESS 0u
#define MAPI_USER_ABORT 1u
#define MAPI_E_FAILURE 2u
#define MAPI_E_LOGON_FAILURE 3u
#define MAPI_E_DISK_FULL 4u
#define MAPI_E_INSUFFICIENT_MEMORY 5u
#define MAPI_E_ACCESS_DENIED 6u
#define MAPI_E_TOO_MANY_SESSIONS 8u
#define MAPI_E_TOO_MANY_FILES 9u
#define MAPI_E_TOO_MANY_RECIPIENTS 10u
#define MAPI_E_ATTACHMENT_NOT_FOUND 11u
#define MAPI_E_ATTACHMENT_OPEN_FAILURE 12u
#define MAPI_E_ATTACHMENT_WRITE_FAILURE 13u
#define MAPI_E_UNKNOWN_RECIPIENT 14u
#define MAPI_E_BAD_RECIPTYPE 15u
#define MAPI_E_NO_MESSAGES 16u
#define MAPI_E_INVALID_MESSAGE 17u
#define MAPI_E_TEXT_TOO_LARGE 18u
#define MAPI_E_INVALID_SESSION 19u
#define MAPI_E_TYPE_NOT_SUPPORTED 20u
#define MAPI_E_AMBIGUOUS_RECIPIENT 21u
#define MAPI_E_MESSAGE_IN_USE 22u
#define MAPI_E_NETWORK_FAILURE 23u
#define MAPI_E_INVALID_EDITFIELDS 24u
#define MAPI_E_INVALID_RECIPS 25u
#define MAPI_E_NOT_SUPPORTED 26u

/* The entry point: session 0 lets the mail program log on by itself; uiParam is the parent
 * window of its dialogs (0 for none); reserved is 0. Returns one of the result codes. */
typedef ULONG(WINAPI* LPMAPISENDMAIL)(LHANDLE lhSession, ULONG_PTR ulUIParam,
                                      MapiMessage* lpMessage, FLAGS flFlags, ULONG ulReserved);
ULONG WINAPI MAPISendMail(LHANDLE lhSession, ULONG_PTR ulUIParam, MapiMessage* lpMessage,
                          FLAGS flFlags, ULONG ulReserved);

/* An optional export of a library that may hand a message over without knowing whether the mail
 * program took the attachment (the desktop's library, through the Email portal). Called on the
 * thread of a MAPISendMail that returned SUCCESS_SUCCESS, it gives 1 when the library knows the
 * attachment is in the compose window, 0 when the mail program was only handed the request. A
 * library without this export gives its attachments to the mail program itself. */
typedef ULONG(WINAPI* LPATTACHMENTCONFIRMED)(void);
#define ATTACHMENT_CONFIRMED_EXPORT "SekuvoAttachmentConfirmed"
ULONG WINAPI SekuvoAttachmentConfirmed(void);

#ifdef __cplusplus
}
#endif
