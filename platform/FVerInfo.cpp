#include "platform/FVerInfo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "formats/Ascii.h"
#include "os/Errors.h"
#include "os/Files.h"
#include "os/VersionResource.h"
#include "platform/VxDFile.h"
#include "rtl/SysUtils.h"

namespace sekuvo {

namespace {

// The order matters: StringKindOf returns the index plus one as the kind, so "CompanyName" is 1
// and "OLESelfRegister" 13. With the query API these are also the only names looked up.
constexpr std::array<std::string_view, 13> kStringNames = {
    "CompanyName",  "FileDescription", "FileVersion",    "InternalName",   "OriginalFilename",
    "ProductName",  "ProductVersion",  "Comments",       "LegalCopyright", "LegalTrademarks",
    "PrivateBuild", "SpecialBuild",    "OLESelfRegister"};

constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr uint32_t kFixedInfoStrucVersion = 0x00010000;
// Sixteen bytes cover fields 0 to 3: the signature, the structure version and the file version.
// Later fields may be absent.
constexpr size_t kFixedInfoMinimum = 16;

// Text that does not start with a hexadecimal digit gives 0; "04B0" gives 0x04B0.
uint16_t HexWord(std::string_view text) {
  uint16_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

}  // namespace

int StringKindOf(std::string_view name) {
  for (size_t i = 0; i < kStringNames.size(); ++i) {
    if (SameText(kStringNames[i], name)) return static_cast<int>(i + 1);
  }
  return vsOther;
}

// ---- Items and lists -----------------------------------------------------------------------

TFileVersionItem::TFileVersionItem(uint16_t language, uint16_t codePage)
    : language_(language), codePage_(codePage) {
  // Eight digits and the closing zero. Language 0x0409 with code page 0x04B0 gives "040904B0", the
  // form of the keys below \StringFileInfo, so the text can serve as a path part.
  char text[9];
  std::snprintf(text, sizeof text, "%04X%04X", language, codePage);
  text_ = text;
}

// The kind is worked out from the name before the name is moved away, so kind_ has to stay
// declared ahead of name_ in the class.
TFileVersionString::TFileVersionString(std::string name, std::string value, int position)
    : kind_(static_cast<TFileVersionStringKind>(StringKindOf(name))),
      name_(std::move(name)),
      value_(std::move(value)),
      position_(position) {}

const TFileVersionString& TFileVersionStringBlock::Strings(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return strings_[static_cast<size_t>(index)];
}

// The first string of the kind wins, and a missing one reads as empty. Names outside the table
// share vsOther, so asking for that kind gives only the first of them.
std::string TFileVersionStringBlock::GetString(int kind) const {
  for (const TFileVersionString& string : strings_) {
    if (string.Kind() == kind) return string.Value();
  }
  return {};
}

// Count() is taken before the string is added, so the position is its zero-based index.
void TFileVersionStringBlock::Add(std::string name, std::string value) {
  strings_.emplace_back(std::move(name), std::move(value), Count());
}

// The result still belongs to the list and dies with its item; nullptr means that no item has this
// pair.
TFileVersionItem* TFileVersionList::Find(uint16_t language, uint16_t codePage) const {
  for (const auto& item : items_) {
    if (item->Language() == language && item->CodePage() == codePage) return item.get();
  }
  return nullptr;
}

TFileVersionItem& TFileVersionList::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return *items_[static_cast<size_t>(index)];
}

// With the query API the pairs come from the Translation value, otherwise from the keys of the
// string tables actually present, so the two ways can give different lists for one file.
void TFileVersionTranslations::Fill() {
  Clear();
  if (Owner().UseQueryApi()) {
    const TVersionBlock* block = Owner().QueryValue("\\VarFileInfo\\Translation");
    const std::string_view pairs = block ? block->Value() : std::string_view();
    // Each pair is four bytes, language in the low word: 09 04 B0 04 reads as 0x04B00409, giving
    // language 0x0409 and code page 0x04B0. An incomplete pair at the end is ignored.
    for (size_t at = 0; at + 4 <= pairs.size(); at += 4) {
      const uint32_t pair = LittleEndianDword(pairs, at);
      Add(std::make_unique<TFileVersionTranslation>(static_cast<uint16_t>(pair & 0xFFFF),
                                                    static_cast<uint16_t>(pair >> 16)));
    }
    return;
  }
  Owner().EnumerateBlocks("\\StringFileInfo", [this](const TVersionBlock& block) {
    const std::string& key = block.Key();
    if (key.size() == 8 && os::IsHexText(key)) {
      Add(std::make_unique<TFileVersionTranslation>(HexWord(key.substr(0, 4)),
                                                    HexWord(key.substr(4))));
    }
  });
}

// The cast relies on the list holding only TFileVersionTranslation objects, which is what Fill
// adds.
TFileVersionTranslation& TFileVersionTranslations::operator[](int index) const {
  return static_cast<TFileVersionTranslation&>(Items(index));
}

// The translations are refilled first because each one names the string table to read.
void TFileVersionStringBlocks::Fill() {
  Clear();
  TFileVersionTranslations& translations = Owner().Translations();
  translations.Fill();
  for (int i = 0; i < translations.Count(); ++i) {
    auto strings = std::make_unique<TFileVersionStringBlock>(translations[i].Language(),
                                                             translations[i].CodePage());
    const std::string path = "\\StringFileInfo\\" + strings->Text();
    if (Owner().UseQueryApi()) {
      for (std::string_view name : kStringNames) {
        // QueryValue gives nullptr for an empty value as well as for a missing name, so empty
        // strings are left out here, while the enumeration below keeps them.
        const TVersionBlock* value = Owner().QueryValue(path + "\\" + std::string(name));
        if (value) strings->Add(std::string(name), value->ValueAsText());
      }
    } else {
      Owner().EnumerateBlocks(path, [&strings](const TVersionBlock& block) {
        strings->Add(block.Key(), block.ValueAsText());
      });
    }
    // A translation without strings gets no block, so an index here need not match the same index
    // in the translations.
    if (strings->Count() > 0) Add(std::move(strings));
  }
}

TFileVersionStringBlock& TFileVersionStringBlocks::operator[](int index) const {
  return static_cast<TFileVersionStringBlock&>(Items(index));
}

// ---- TFileVersionInfo ----------------------------------------------------------------------

TFileVersionInfo::TFileVersionInfo() : translations_(*this), stringBlocks_(*this) {}

TFileVersionInfo::~TFileVersionInfo() = default;

// The parsed tree and its flag go together with data_; otherwise RootBlock would go on answering
// from the previous file.
void TFileVersionInfo::Clear() {
  stringBlocks_.Clear();
  translations_.Clear();
  rootBlock_.reset();
  rootParsed_ = false;
  data_.clear();
  fileName_.clear();
  errorCode_ = -1;
  ClearFixedInfo();
}

void TFileVersionInfo::ClearFixedInfo() {
  fixedInfoOffset_ = fixedInfoSize_ = 0;
  signature_ = strucVersion_ = 0;
  fileMajor_ = fileMinor_ = fileRelease_ = fileBuild_ = 0;
  productMajor_ = productMinor_ = productRelease_ = productBuild_ = 0;
  fileFlagsMask_ = fileFlags_ = fileOS_ = fileType_ = fileSubtype_ = 0;
  fileDateMS_ = fileDateLS_ = 0;
}

void TFileVersionInfo::LoadFromFile(const std::string& fileName) {
  Clear();
  fileName_ = fileName;
  std::string data;
  if (!os::GetFileVersionInfo(fileName, data)) {
    // Saved before the second reader runs, since its own system calls may change the last error.
    // If that reader fails too, this first code is the one reported.
    const uint32_t code = os::GetLastError();
    try {
      data = ReadVxDVersionResource(fileName);
    } catch (const EFileVersionInfo&) {
      errorCode_ = static_cast<int32_t>(code != 0 ? code : os::kErrorInvalidData);
      return;
    }
  }
  ReadData(std::move(data));
}

void TFileVersionInfo::LoadFromData(std::string data) {
  Clear();
  ReadData(std::move(data));
}

void TFileVersionInfo::ReadData(std::string data) {
  data_ = std::move(data);
  if (!ReadFixedInfo()) return;
  stringBlocks_.Fill();
  // Set only after Fill, because lookups of absent strings there leave their own codes in
  // errorCode_ although the load has succeeded.
  errorCode_ = 0;
}

bool TFileVersionInfo::ReadFixedInfo() {
  const TVersionBlock* root = QueryValue("\\");
  if (!root) return false;
  if (root->ValueSize() < kFixedInfoMinimum) {
    errorCode_ = os::kErrorInvalidData;
    return false;
  }
  // Kept as offset and size within data_ rather than as a view, so FixedInfo can cut the range
  // anew on each call.
  fixedInfoOffset_ = root->ValueOffset();
  fixedInfoSize_ = root->ValueSize();
  const std::string_view info = FixedInfo();
  const auto field = [&info](size_t index) {
    // Fields past the end of a short value read as 0: with 16 bytes, field(3) ends exactly at the
    // end and field(4) would need 20.
    return 4 * index + 4 <= info.size() ? LittleEndianDword(info, 4 * index) : 0;
  };
  signature_ = field(0);
  strucVersion_ = field(1);
  if (signature_ != kFixedInfoSignature || strucVersion_ != kFixedInfoStrucVersion) {
    errorCode_ = os::kErrorBadFormat;
    return false;
  }
  // Each version dword holds two numbers, the first in the high word: 0x00050001 gives major 5 and
  // minor 1.
  const auto high = [](uint32_t value) { return static_cast<int32_t>(value >> 16); };
  const auto low = [](uint32_t value) { return static_cast<int32_t>(value & 0xFFFF); };
  fileMajor_ = high(field(2));
  fileMinor_ = low(field(2));
  fileRelease_ = high(field(3));
  fileBuild_ = low(field(3));
  productMajor_ = high(field(4));
  productMinor_ = low(field(4));
  productRelease_ = high(field(5));
  productBuild_ = low(field(5));
  fileFlagsMask_ = field(6);
  fileFlags_ = field(7);
  fileOS_ = field(8);
  fileType_ = field(9);
  fileSubtype_ = field(10);
  fileDateMS_ = field(11);
  fileDateLS_ = field(12);
  return true;
}

std::string_view TFileVersionInfo::FixedInfo() const {
  return std::string_view(data_).substr(fixedInfoOffset_, fixedInfoSize_);
}

// The flag is set before parsing, so a block that cannot be parsed is tried once and then stays
// nullptr until Clear.
const TVersionBlock* TFileVersionInfo::RootBlock() {
  if (!rootParsed_) {
    rootParsed_ = true;
    rootBlock_ = data_.empty() ? nullptr : TVersionBlock::Parse(data_);
  }
  return rootBlock_.get();
}

// Each failure leaves its own code: no data, an unparsable block, a path not found or an empty
// value. Success does not reset errorCode_, so a caller must go by the returned pointer.
const TVersionBlock* TFileVersionInfo::QueryValue(std::string_view path) {
  if (data_.empty()) {
    errorCode_ = os::kErrorNoData;
    return nullptr;
  }
  const TVersionBlock* root = RootBlock();
  if (!root) {
    errorCode_ = os::kErrorInvalidData;
    return nullptr;
  }
  const TVersionBlock* block = root->Find(path);
  if (!block) {
    errorCode_ = os::kErrorNoMoreItems;
    return nullptr;
  }
  if (block->ValueSize() == 0) {
    errorCode_ = os::kErrorCantRead;
    return nullptr;
  }
  return block;
}

// A missing path or an unparsable block simply means no calls; unlike QueryValue, this leaves
// errorCode_ alone.
void TFileVersionInfo::EnumerateBlocks(std::string_view path,
                                       const std::function<void(const TVersionBlock&)>& onItem) {
  const TVersionBlock* root = RootBlock();
  const TVersionBlock* block = root ? root->Find(path) : nullptr;
  for (int i = 0; block && i < block->Count(); ++i) onItem(block->Items(i));
}

// ---- GetVersionSummary ---------------------------------------------------------------------

namespace {

// The leading two numbers of a FileVersion text such as "5.0.2.1" or "5, 0, 2, 1".
void LeadingVersionNumbers(std::string_view text, int32_t& first, int32_t& second) {
  // Without a dot, both comma and space separate. "5, 0, 2, 1" then gives 5, and the rest " 0, 2,
  // 1" gives 0.
  const std::string_view separators = text.find('.') != std::string_view::npos ? "." : ", ";
  const size_t end1 = text.find_first_of(separators);
  // The whole part must be a number from 0 to 65535 once trimmed; "5b", "65536" and an empty part
  // all count as 0.
  const auto number = [](std::string_view part) {
    const std::string digits = Trim(part);
    uint16_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() ? int32_t{value} : 0;
  };
  first = number(text.substr(0, end1));
  if (end1 == std::string_view::npos) return;
  std::string_view rest = text.substr(end1 + 1);
  // The space after a comma is itself a separator, so left in place it would end the second number
  // before its first digit. The minimum covers a rest of spaces only, where the search returns
  // npos.
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  second = number(rest.substr(0, rest.find_first_of(separators)));
}

}  // namespace

// The summary is reset first, so after a failure it holds defaults and nothing from an earlier
// file.
bool GetVersionSummary(const std::string& fileName, TVersionSummary& summary) {
  summary = TVersionSummary();
  TFileVersionInfo info;
  info.LoadFromFile(fileName);
  if (info.ErrorCode() != 0) return false;
  summary.fileMajor = info.FileMajor();
  summary.fileMinor = info.FileMinor();
  // Only the first block is used, whatever its language; a file with valid fixed information but
  // no strings still succeeds.
  if (info.StringBlocks().Count() > 0) {
    const TFileVersionStringBlock& strings = info.StringBlocks()[0];
    summary.fileDescription = strings.GetString(vsFileDescription);
    summary.internalName = strings.GetString(vsInternalName);
    LeadingVersionNumbers(strings.GetString(vsFileVersion), summary.versionFirst,
                          summary.versionSecond);
  }
  return true;
}

}  // namespace sekuvo
