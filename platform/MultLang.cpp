#include "platform/MultLang.h"

#include <memory>
#include <mutex>
#include <optional>

#include "formats/StringTable.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "os/Resources.h"

namespace sekuvo {
namespace {

// The longest language code that names a module.
constexpr size_t kMaxCodeLength = 4;
// The length a code is cut to when its own module is missing ("ENU" -> "EN").
constexpr size_t kFallbackCodeLength = 2;

// The loaded module and its code, swapped whole under the mutex; readers keep the one they took.
struct ModuleSlot {
  std::mutex mutex;
  std::shared_ptr<const os::StringTable> module;
  std::string code;
  // Why the last module asked for was not loaded.
  std::string refusal;
};

ModuleSlot& Slot() {
  static ModuleSlot slot;
  return slot;
}

void NoteRefusal(std::string reason) {
  ModuleSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  slot.refusal = std::move(reason);
}

std::shared_ptr<const os::StringTable> CurrentModule() {
  ModuleSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  return slot.module;
}

void InstallModule(std::shared_ptr<const os::StringTable> module, std::string code) {
  ModuleSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  slot.module = std::move(module);
  slot.code = std::move(code);
}

// The module file of `code` read and parsed, or nothing when it cannot be: beside the program,
// else where an installed program keeps its data.
std::shared_ptr<const os::StringTable> ReadModule(const std::string& programFileName,
                                                  const std::string& code) {
  const std::string beside = os::ChangeFileExt(programFileName, "." + code);
  const std::string installed =
      os::ExtractFilePath(programFileName) + "../share/sekuvo/" + os::ExtractFileName(beside);
  std::string source;
  // A language module is a small text file; anything larger is not one.
  constexpr uint64_t kMaxModuleSize = uint64_t{16} << 20;
  std::string read = beside;
  if (!os::ReadWholeFile(beside, source, kMaxModuleSize)) {
    const uint32_t besideError = os::GetLastError();
    read = installed;
    if (!os::ReadWholeFile(installed, source, kMaxModuleSize)) {
      NoteRefusal(beside + ": " + os::SystemErrorText(besideError) + "; " + installed + ": " +
                  os::SystemErrorText(os::GetLastError()));
      return nullptr;
    }
  }
  auto table = std::make_shared<os::StringTable>();
  std::string error;
  if (!table->Parse(source, error)) {
    NoteRefusal(read + ": " + error);
    return nullptr;
  }
  return table;
}

}  // namespace

bool LoadLanguageModule(const std::string& code) {
  return LoadLanguageModuleBeside(os::ProgramFileName(), code);
}

bool LoadLanguageModuleBeside(const std::string& programFileName, const std::string& code) {
  if (programFileName.empty() || code.empty() || code.size() > kMaxCodeLength) {
    NoteRefusal("the code " + code + " is not a language code of at most four characters");
    return false;
  }
  // The code becomes part of a file name; it must not lead to another directory.
  if (code.find_first_of(os::kPathDelimiters) != std::string::npos) {
    NoteRefusal("the code " + code + " names a folder");
    return false;
  }
  std::string loadedCode = code;
  std::shared_ptr<const os::StringTable> module = ReadModule(programFileName, loadedCode);
  if (!module && code.size() > kFallbackCodeLength) {
    loadedCode = code.substr(0, kFallbackCodeLength);
    module = ReadModule(programFileName, loadedCode);
  }
  if (!module) return false;
  InstallModule(std::move(module), std::move(loadedCode));
  return true;
}

void UnloadLanguageModule() { InstallModule(nullptr, {}); }

std::string LanguageModuleRefusal() {
  ModuleSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  return slot.refusal;
}

std::string LoadedLanguageCode() {
  ModuleSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  return slot.code;
}

std::string LoadResString(uint32_t id) {
  if (const std::shared_ptr<const os::StringTable> module = CurrentModule()) {
    if (const std::optional<std::string_view> text = module->Find(id)) return std::string(*text);
  }
  if (const std::optional<std::string_view> own = os::FindOwnString(id)) return std::string(*own);
  return {};
}

std::string LoadResStringPart(uint32_t id, size_t index) {
  const std::string parts = LoadResString(id);
  size_t start = 0;
  for (size_t skipped = 0; skipped < index; ++skipped) {
    start = parts.find('|', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return parts.substr(start, parts.find('|', start) - start);
}

std::string LoadWindowText(const std::string& name) {
  const std::shared_ptr<const os::StringTable> module = CurrentModule();
  if (!module) return {};
  return std::string(module->FindWindowText(name).value_or(std::string_view()));
}

}  // namespace sekuvo
