// A Simple MAPI library for the tests: MAPISendMail appends a plain text record of every field
// it is given to the file named by $SEKUVO_MAPI_RECORD and returns the code in
// $SEKUVO_MAPI_RESULT (decimal, 0 when unset). When $SEKUVO_MAPI_RELEASE names a file, the call
// returns only once that file exists, so a test can hold the send open while it watches the
// caller wait; when the file has not appeared after 20 seconds the call gives up with
// MAPI_E_FAILURE. SekuvoAttachmentConfirmed gives 0 when $SEKUVO_MAPI_UNCONFIRMED is set (a
// hand-over like the desktop's through the Email portal), else 1.
//
// A record is one "key=value" line per field between "begin" and "end"; texts are escaped
// (\\, \r, \n) and a null pointer is written as "(null)".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "mail/MapiTypes.h"

namespace {

std::string Escaped(const char* text) {
  if (text == nullptr) return "(null)";
  std::string result;
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '\\':
        result += "\\\\";
        break;
      case '\r':
        result += "\\r";
        break;
      case '\n':
        result += "\\n";
        break;
      default:
        result += *p;
    }
  }
  return result;
}

std::string Hex(ULONG value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string Pointer(const void* pointer) { return pointer == nullptr ? "(null)" : "(set)"; }

void Line(std::string& record, const std::string& key, const std::string& value) {
  record += key + "=" + value + "\n";
}

void RecordRecipient(std::string& record, const std::string& key, const MapiRecipDesc& recip) {
  Line(record, key + ".reserved", std::to_string(recip.ulReserved));
  Line(record, key + ".class", std::to_string(recip.ulRecipClass));
  Line(record, key + ".name", Escaped(recip.lpszName));
  Line(record, key + ".address", Escaped(recip.lpszAddress));
  Line(record, key + ".eidSize", std::to_string(recip.ulEIDSize));
  Line(record, key + ".entryID", Pointer(recip.lpEntryID));
}

void RecordFile(std::string& record, const std::string& key, const MapiFileDesc& file) {
  Line(record, key + ".reserved", std::to_string(file.ulReserved));
  Line(record, key + ".flags", Hex(file.flFlags));
  Line(record, key + ".position", Hex(file.nPosition));
  Line(record, key + ".pathName", Escaped(file.lpszPathName));
  Line(record, key + ".fileName", Escaped(file.lpszFileName));
  Line(record, key + ".fileType", Pointer(file.lpFileType));
}

std::string Record(LHANDLE session, ULONG_PTR uiParam, const MapiMessage* message, FLAGS flags,
                   ULONG reserved) {
  std::string record = "begin\n";
  Line(record, "session", std::to_string(session));
  Line(record, "uiParam", std::to_string(uiParam));
  Line(record, "flags", Hex(flags));
  Line(record, "reserved", std::to_string(reserved));
  Line(record, "message", Pointer(message));
  if (message != nullptr) {
    Line(record, "ulReserved", std::to_string(message->ulReserved));
    Line(record, "subject", Escaped(message->lpszSubject));
    Line(record, "noteText", Escaped(message->lpszNoteText));
    Line(record, "messageType", Escaped(message->lpszMessageType));
    Line(record, "dateReceived", Escaped(message->lpszDateReceived));
    Line(record, "conversationID", Escaped(message->lpszConversationID));
    Line(record, "messageFlags", Hex(message->flFlags));
    Line(record, "originator", Pointer(message->lpOriginator));
    Line(record, "recipCount", std::to_string(message->nRecipCount));
    Line(record, "recips", Pointer(message->lpRecips));
    for (ULONG i = 0; message->lpRecips != nullptr && i < message->nRecipCount; ++i) {
      RecordRecipient(record, "recip" + std::to_string(i), message->lpRecips[i]);
    }
    Line(record, "fileCount", std::to_string(message->nFileCount));
    Line(record, "files", Pointer(message->lpFiles));
    for (ULONG i = 0; message->lpFiles != nullptr && i < message->nFileCount; ++i) {
      RecordFile(record, "file" + std::to_string(i), message->lpFiles[i]);
    }
  }
  return record + "end\n";
}

void Append(const std::string& record) {
  const char* path = std::getenv("SEKUVO_MAPI_RECORD");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* file = std::fopen(path, "ab")) {
    std::fwrite(record.data(), 1, record.size(), file);
    std::fclose(file);
  }
}

// Waits for the release file, if one is named; false when it did not appear in time.
bool WaitForRelease() {
  const char* path = std::getenv("SEKUVO_MAPI_RELEASE");
  if (path == nullptr || *path == '\0') return true;
  for (int i = 0; i < 2000; ++i) {
    if (access(path, F_OK) == 0) return true;
    usleep(10000);
  }
  return false;
}

ULONG RequestedResult() {
  const char* result = std::getenv("SEKUVO_MAPI_RESULT");
  return result == nullptr ? SUCCESS_SUCCESS
                           : static_cast<ULONG>(std::strtoul(result, nullptr, 10));
}

}  // namespace

extern "C" ULONG WINAPI MAPISendMail(LHANDLE lhSession, ULONG_PTR ulUIParam, MapiMessage* lpMessage,
                                     FLAGS flFlags, ULONG ulReserved) {
  try {
    Append(Record(lhSession, ulUIParam, lpMessage, flFlags, ulReserved));
  } catch (...) {
    return MAPI_E_INSUFFICIENT_MEMORY;
  }
  return WaitForRelease() ? RequestedResult() : MAPI_E_FAILURE;
}

extern "C" ULONG WINAPI SekuvoAttachmentConfirmed() {
  const char* unconfirmed = std::getenv("SEKUVO_MAPI_UNCONFIRMED");
  return unconfirmed != nullptr && *unconfirmed != '\0' ? 0 : 1;
}
