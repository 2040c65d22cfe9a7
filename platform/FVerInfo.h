// Version information of an executable file: the fixed file information and the string tables
// of its version resource.
//
// TFileVersionInfo reads the raw resource of one file and owns it together with everything
// parsed from it: the tree of blocks, the translations and the string tables. The block tree
// and the lists refer into the raw resource and live as long as the object or until the next
// LoadFromFile. Two block layouts are read: the 16-bit one with ANSI keys and values, and the
// 32-bit one with UTF-16 keys and values, whose texts are converted to UTF-8. A truncated or
// damaged resource sets an error code and never reads outside its bytes. An object is used by
// one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/VersionBlock.h"
#include "rtl/Exception.h"

namespace sekuvo {

class EFileVersionInfo : public Exception {
  using Exception::Exception;
};

// The kind of a version string: the position of its name in this list, counted from 1, names
// compared without case; any other name is vsOther.
enum TFileVersionStringKind : int {
  vsOther = 0,
  vsCompanyName,
  vsFileDescription,
  vsFileVersion,
  vsInternalName,
  vsOriginalFilename,
  vsProductName,
  vsProductVersion,
  vsComments,
  vsLegalCopyright,
  vsLegalTrademarks,
  vsPrivateBuild,
  vsSpecialBuild,
  vsOLESelfRegister,
};

int StringKindOf(std::string_view name);

// A language and code page pair; Text is their eight upper-case hexadecimal digits, language
// first ("041304E4").
class TFileVersionItem {
 public:
  TFileVersionItem(uint16_t language, uint16_t codePage);
  virtual ~TFileVersionItem() = default;
  uint16_t Language() const { return language_; }
  uint16_t CodePage() const { return codePage_; }
  const std::string& Text() const { return text_; }

 private:
  uint16_t language_;
  uint16_t codePage_;
  std::string text_;
};

class TFileVersionTranslation : public TFileVersionItem {
 public:
  using TFileVersionItem::TFileVersionItem;
};

// One string of a string table.
class TFileVersionString {
 public:
  TFileVersionString(std::string name, std::string value, int position);
  TFileVersionStringKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  const std::string& Value() const { return value_; }
  // The position in its string table, counted from 0.
  int Position() const { return position_; }

 private:
  TFileVersionStringKind kind_;
  std::string name_;
  std::string value_;
  int position_;
};

// The strings of one translation.
class TFileVersionStringBlock : public TFileVersionItem {
 public:
  using TFileVersionItem::TFileVersionItem;
  int Count() const { return static_cast<int>(strings_.size()); }
  // String `index`; EListError when there is none.
  const TFileVersionString& Strings(int index) const;
  // The value of the first string of `kind`; empty when there is none.
  std::string GetString(int kind) const;
  void Add(std::string name, std::string value);

 private:
  std::vector<TFileVersionString> strings_;
};

class TFileVersionInfo;

// A list of owned items of one TFileVersionInfo.
class TFileVersionList {
 public:
  explicit TFileVersionList(TFileVersionInfo& owner) : owner_(owner) {}
  virtual ~TFileVersionList() = default;
  TFileVersionList(const TFileVersionList&) = delete;
  TFileVersionList& operator=(const TFileVersionList&) = delete;

  // Fills the list anew from the owner's resource.
  virtual void Fill() = 0;
  // The item of this language and code page, or nothing.
  virtual TFileVersionItem* Find(uint16_t language, uint16_t codePage) const;

  int Count() const { return static_cast<int>(items_.size()); }
  // Item `index`; EListError when there is none.
  TFileVersionItem& Items(int index) const;
  void Clear() { items_.clear(); }

 protected:
  TFileVersionInfo& Owner() const { return owner_; }
  void Add(std::unique_ptr<TFileVersionItem> item) { items_.push_back(std::move(item)); }

 private:
  TFileVersionInfo& owner_;
  std::vector<std::unique_ptr<TFileVersionItem>> items_;
};

// The translations: the keys of eight hexadecimal digits below StringFileInfo, or the pairs of
// \VarFileInfo\Translation when the owner uses the query function.
class TFileVersionTranslations : public TFileVersionList {
 public:
  using TFileVersionList::TFileVersionList;
  void Fill() override;
  TFileVersionTranslation& operator[](int index) const;
};

// One string table per translation, in the order of the translations; tables without strings
// are dropped. Filling fills the translations first.
class TFileVersionStringBlocks : public TFileVersionList {
 public:
  using TFileVersionList::TFileVersionList;
  void Fill() override;
  TFileVersionStringBlock& operator[](int index) const;
};

class TFileVersionInfo {
 public:
  TFileVersionInfo();
  ~TFileVersionInfo();
  TFileVersionInfo(const TFileVersionInfo&) = delete;
  TFileVersionInfo& operator=(const TFileVersionInfo&) = delete;

  // Clears everything and reads the version resource of `fileName`: from the file's version
  // resource, else from the resource table of a virtual device driver (MZ and LE headers).
  // ErrorCode() tells the outcome.
  void LoadFromFile(const std::string& fileName);
  // Clears everything and takes `data` as the raw version resource: reads the fixed file
  // information and fills the string tables, as LoadFromFile does after reading the file.
  void LoadFromData(std::string data);
  void Clear();

  const std::string& FileName() const { return fileName_; }
  // -1 before the first read, 0 after a good read, else a system error code: the file access's
  // own, 11 (bad format) for a fixed file information with a wrong signature or structure
  // version, 13 (invalid data) for a damaged resource, and those of QueryValue.
  int32_t ErrorCode() const { return errorCode_; }
  int32_t DataSize() const { return static_cast<int32_t>(data_.size()); }
  std::string_view Data() const { return data_; }

  // The parsed tree of the resource, made on first use; nothing when there is no resource or
  // it is damaged.
  const TVersionBlock* RootBlock();

  // The value block at `path` (VerQueryValue): "\" is the root with the fixed file information,
  // "\StringFileInfo\041304E4\CompanyName" a string. Sets ErrorCode to 232 (no data) when
  // nothing has been read, 259 (no more items) when the path does not exist, 1012 (cannot
  // read) when the value is empty, and returns nothing then.
  const TVersionBlock* QueryValue(std::string_view path);
  // Calls `onItem` for every child of the block at `path` (nothing when there is none).
  void EnumerateBlocks(std::string_view path,
                       const std::function<void(const TVersionBlock&)>& onItem);

  // The fixed file information's bytes in the resource; empty when there is none.
  std::string_view FixedInfo() const;
  uint32_t Signature() const { return signature_; }
  uint32_t StrucVersion() const { return strucVersion_; }
  int32_t FileMajor() const { return fileMajor_; }
  int32_t FileMinor() const { return fileMinor_; }
  int32_t FileRelease() const { return fileRelease_; }
  int32_t FileBuild() const { return fileBuild_; }
  int32_t ProductMajor() const { return productMajor_; }
  int32_t ProductMinor() const { return productMinor_; }
  int32_t ProductRelease() const { return productRelease_; }
  int32_t ProductBuild() const { return productBuild_; }
  uint32_t FileFlagsMask() const { return fileFlagsMask_; }
  uint32_t FileFlags() const { return fileFlags_; }
  uint32_t FileOS() const { return fileOS_; }
  uint32_t FileType() const { return fileType_; }
  uint32_t FileSubtype() const { return fileSubtype_; }
  uint32_t FileDateMS() const { return fileDateMS_; }
  uint32_t FileDateLS() const { return fileDateLS_; }

  TFileVersionTranslations& Translations() { return translations_; }
  TFileVersionStringBlocks& StringBlocks() { return stringBlocks_; }

  // Read the string tables through QueryValue (the known string names of each translation of
  // \VarFileInfo\Translation) instead of walking the blocks. Off by default.
  bool UseQueryApi() const { return useQueryApi_; }
  void SetUseQueryApi(bool value) { useQueryApi_ = value; }

 private:
  void ClearFixedInfo();
  // Takes `data` as the resource: the fixed file information, then the string tables.
  void ReadData(std::string data);
  // False with ErrorCode set when the resource has no usable fixed file information.
  bool ReadFixedInfo();

  std::string fileName_;
  int32_t errorCode_ = -1;
  std::string data_;
  std::unique_ptr<TVersionBlock> rootBlock_;
  bool rootParsed_ = false;
  size_t fixedInfoOffset_ = 0;
  size_t fixedInfoSize_ = 0;
  uint32_t signature_ = 0, strucVersion_ = 0;
  int32_t fileMajor_ = 0, fileMinor_ = 0, fileRelease_ = 0, fileBuild_ = 0;
  int32_t productMajor_ = 0, productMinor_ = 0, productRelease_ = 0, productBuild_ = 0;
  uint32_t fileFlagsMask_ = 0, fileFlags_ = 0, fileOS_ = 0, fileType_ = 0, fileSubtype_ = 0;
  uint32_t fileDateMS_ = 0, fileDateLS_ = 0;
  TFileVersionTranslations translations_;
  TFileVersionStringBlocks stringBlocks_;
  bool useQueryApi_ = false;
};

// What the mail layer needs to recognise a program by its file.
struct TVersionSummary {
  int32_t fileMajor = 0;
  int32_t fileMinor = 0;
  std::string fileDescription;
  std::string internalName;
  // The leading two numbers of the FileVersion string, split at its first "." or, when it has
  // none, at "," or a blank ("5, 0, 2, 1" and "5.0.2.1" give 5 and 0); a part that is not a
  // number gives 0.
  int32_t versionFirst = 0;
  int32_t versionSecond = 0;
};

// Reads the version information of `fileName` into `summary`, the strings from its first
// string table. False when the file has no readable version information.
bool GetVersionSummary(const std::string& fileName, TVersionSummary& summary);

}  // namespace sekuvo
