// The resource compiler: turns the string tables, the raw resource files and the version data
// of the build into C++ source that the program links (see os/EmbeddedResources.h).
//
//   sekuvo_resgen --output-dir <dir>
//                 --file-version 1.0.10.20 --product-version 1.0.0.0
//                 --translation <language> <code page>
//                 [--version-string <Name>=<value>]...
//                 [--resource <type> <number> <file>]...
//                 --strings <file>...
//
// It writes <dir>/EmbeddedResources.cpp, <dir>/StringIds.h (a constant k<identifier> per
// numbered text) and <dir>/VersionBlock.bin (the raw version block). Every fault in its input
// stops the build with a message naming the file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Ascii.h"
#include "formats/StringTable.h"
#include "formats/Unicode.h"

namespace {

using sekuvo::os::AsciiUpperCase;
using sekuvo::os::HexDigitValue;
using sekuvo::os::IsAsciiDigit;
using sekuvo::os::SameAsciiText;

// The numbers of the program's own texts: its first range, and the block of sixteen just below
// it for texts added once that range was given out.
constexpr uint32_t kFirstOwnText = 65168;
constexpr uint32_t kLastOwnText = 65343;
constexpr uint32_t kFirstAddedText = 65152;

bool IsOwnTextNumber(uint32_t number) {
  return number >= kFirstAddedText && number <= kLastOwnText;
}

constexpr std::string_view kVersionType = "#16";
constexpr uint32_t kVersionId = 1;

struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RawResource {
  std::string type;
  uint32_t id = 0;
  std::string bytes;
};

struct VersionString {
  std::string name;
  std::string value;
};

struct Options {
  std::string outputDir;
  std::array<uint16_t, 4> fileVersion{};
  std::array<uint16_t, 4> productVersion{};
  uint16_t language = 0;
  uint16_t codePage = 0;
  std::vector<VersionString> versionStrings;
  std::vector<RawResource> resources;
  std::vector<std::string> stringFiles;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Fault(path + ": cannot be read");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw Fault(path + ": cannot be written");
}

uint32_t ParseNumber(std::string_view text, uint32_t max, std::string_view what) {
  uint32_t value = 0;
  int base = 10;
  if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X") {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) throw Fault(std::string(what) + ": a number is missing");
  for (char c : text) {
    const int digit = base == 16 ? HexDigitValue(c) : (IsAsciiDigit(c) ? c - '0' : -1);
    if (digit < 0) throw Fault(std::string(what) + ": '" + std::string(text) + "' is no number");
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    if (value > max) throw Fault(std::string(what) + ": " + std::string(text) + " is too large");
  }
  return value;
}

// "1.0.10.20" to its four numbers; missing parts are 0.
std::array<uint16_t, 4> ParseVersion(std::string_view text) {
  std::array<uint16_t, 4> version{};
  for (size_t part = 0; part < version.size() && !text.empty(); ++part) {
    const size_t dot = text.find('.');
    version[part] = static_cast<uint16_t>(ParseNumber(text.substr(0, dot), 0xFFFF, "version"));
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  if (!text.empty()) throw Fault("version: more than four numbers");
  return version;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  size_t i = 0;
  const auto next = [&](std::string_view option) -> std::string {
    if (i + 1 >= args.size()) throw Fault(std::string(option) + " needs a value");
    return std::string(args[++i]);
  };
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--output-dir") {
      options.outputDir = next(arg);
    } else if (arg == "--file-version") {
      options.fileVersion = ParseVersion(next(arg));
    } else if (arg == "--product-version") {
      options.productVersion = ParseVersion(next(arg));
    } else if (arg == "--translation") {
      options.language = static_cast<uint16_t>(ParseNumber(next(arg), 0xFFFF, "language"));
      options.codePage = static_cast<uint16_t>(ParseNumber(next(arg), 0xFFFF, "code page"));
    } else if (arg == "--version-string") {
      const std::string pair = next(arg);
      const size_t equals = pair.find('=');
      if (equals == std::string::npos || equals == 0)
        throw Fault("--version-string needs Name=value");
      options.versionStrings.push_back({pair.substr(0, equals), pair.substr(equals + 1)});
    } else if (arg == "--resource") {
      RawResource resource;
      resource.type = next(arg);
      resource.id = ParseNumber(next(arg), 0xFFFF, "resource number");
      resource.bytes = ReadFile(next(arg));
      for (const RawResource& other : options.resources) {
        if (SameAsciiText(other.type, resource.type) && other.id == resource.id) {
          throw Fault("resource " + resource.type + " " + std::to_string(resource.id) +
                      " is given twice");
        }
      }
      if (AsciiUpperCase(resource.type) == kVersionType) {
        throw Fault("the version block is built here, not given as a file");
      }
      options.resources.push_back(std::move(resource));
    } else if (arg == "--strings") {
      options.stringFiles.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else {
      throw Fault("unknown option " + std::string(arg));
    }
  }
  if (options.outputDir.empty()) throw Fault("--output-dir is missing");
  return options;
}

// ---- The version block ---------------------------------------------------------------------

// Writes the nested blocks of a version resource in the 32-bit layout: each block is its
// length, value length and type words, its zero-terminated UTF-16 key, padding to a multiple
// of four bytes, its value, padding, and its child blocks, each starting on a multiple of four.
class VersionBlockWriter {
 public:
  enum ValueType : uint16_t { kBinary = 0, kText = 1 };

  // Starts a block; `valueLength` counts bytes for binary values and characters for text.
  void Begin(std::string_view key, ValueType type, std::string_view value, uint16_t valueLength) {
    Align();
    open_.push_back(out_.size());
    Word(0);
    Word(valueLength);
    Word(type);
    Text(key);
    Align();
    out_ += value;
  }

  void End() {
    const size_t start = open_.back();
    open_.pop_back();
    const size_t length = out_.size() - start;
    if (length > 0xFFFF) throw Fault("the version block is larger than 65535 bytes");
    out_[start] = static_cast<char>(length & 0xFF);
    out_[start + 1] = static_cast<char>(length >> 8);
  }

  void Leaf(std::string_view key, ValueType type, std::string_view value, uint16_t valueLength) {
    Begin(key, type, value, valueLength);
    End();
  }

  // A text value: UTF-16 with its terminating zero, and its length in characters.
  void TextLeaf(std::string_view key, std::string_view value) {
    const std::string encoded = Utf16(value);
    Leaf(key, kText, encoded, static_cast<uint16_t>(encoded.size() / 2));
  }

  const std::string& Bytes() const { return out_; }

  static std::string Utf16(std::string_view text) {
    const auto wide = sekuvo::os::Utf8ToUtf16(text);
    if (!wide) throw Fault("version string '" + std::string(text) + "' is not UTF-8");
    std::string bytes;
    for (char16_t c : *wide) AppendWord(bytes, c);
    AppendWord(bytes, 0);
    return bytes;
  }

  static void AppendWord(std::string& bytes, uint32_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
  }
  static void AppendDword(std::string& bytes, uint32_t value) {
    AppendWord(bytes, value & 0xFFFF);
    AppendWord(bytes, value >> 16);
  }

 private:
  void Align() { out_.append((4 - out_.size() % 4) % 4, '\0'); }
  void Word(uint32_t value) { AppendWord(out_, value); }
  void Text(std::string_view text) { out_ += Utf16(text); }

  std::string out_;
  std::vector<size_t> open_;
};

std::string FixedFileInfo(const Options& options) {
  const auto& file = options.fileVersion;
  const auto& product = options.productVersion;
  const auto dword = [](uint16_t high, uint16_t low) {
    return static_cast<uint32_t>(high) << 16 | low;
  };
  std::string info;
  for (uint32_t value : {
           0xFEEF04BDu,                    // signature
           0x00010000u,                    // structure version 1.0
           dword(file[0], file[1]),        // file version, most significant
           dword(file[2], file[3]),        // file version, least significant
           dword(product[0], product[1]),  // product version, most significant
           dword(product[2], product[3]),  // product version, least significant
           0x3Fu,                          // flags mask: all defined flags
           0u,                             // flags: a release build
           0u,                             // operating system: not a Windows one
           1u,                             // file type: application
           0u,                             // subtype
           0u, 0u,                         // date
       }) {
    VersionBlockWriter::AppendDword(info, value);
  }
  return info;
}

std::string HexWord(uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

std::string BuildVersionBlock(const Options& options) {
  using W = VersionBlockWriter;
  W writer;
  const std::string fixed = FixedFileInfo(options);
  writer.Begin("VS_VERSION_INFO", W::kBinary, fixed, static_cast<uint16_t>(fixed.size()));
  writer.Begin("StringFileInfo", W::kText, {}, 0);
  writer.Begin(HexWord(options.language) + HexWord(options.codePage), W::kText, {}, 0);
  for (const VersionString& string : options.versionStrings) {
    writer.TextLeaf(string.name, string.value);
  }
  writer.End();
  writer.End();
  writer.Begin("VarFileInfo", W::kText, {}, 0);
  std::string translation;
  W::AppendWord(translation, options.language);
  W::AppendWord(translation, options.codePage);
  writer.Leaf("Translation", W::kBinary, translation, static_cast<uint16_t>(translation.size()));
  writer.End();
  writer.End();
  return writer.Bytes();
}

// ---- The string tables ---------------------------------------------------------------------

sekuvo::os::StringTable ReadStringTables(const std::vector<std::string>& files) {
  sekuvo::os::StringTable table;
  for (const std::string& file : files) {
    const size_t before = table.Entries().size();
    std::string error;
    if (!table.Parse(ReadFile(file), error)) throw Fault(file + ": " + error);
    for (size_t i = before; i < table.Entries().size(); ++i) {
      const sekuvo::os::StringTableEntry& entry = table.Entries()[i];
      const std::string where = file + ": line " + std::to_string(entry.line) + ": ";
      if (!entry.IsNumbered()) continue;
      if (!IsOwnTextNumber(entry.number)) {
        throw Fault(where + "the program's texts use the numbers " +
                    std::to_string(kFirstAddedText) + " to " + std::to_string(kFirstOwnText - 1) +
                    " and " + std::to_string(kFirstOwnText) + " to " +
                    std::to_string(kLastOwnText));
      }
      if (entry.identifier.empty()) throw Fault(where + "the text needs an identifier");
    }
  }
  return table;
}

// ---- The generated files -------------------------------------------------------------------

// A C++ string literal of `bytes`, split into lines; every byte survives, zeros included.
std::string Literal(std::string_view bytes) {
  std::string out = "\"";
  size_t lineLength = 0;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += c;
      ++lineLength;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
      lineLength += 4;
    }
    if (lineLength >= 88) {
      out += "\"\n    \"";
      lineLength = 0;
    }
  }
  return out + "\"";
}

std::string View(std::string_view bytes) {
  return "std::string_view(" + Literal(bytes) + ", " + std::to_string(bytes.size()) + ")";
}

std::string GenerateSource(const std::vector<RawResource>& resources,
                           const sekuvo::os::StringTable& table) {
  std::vector<const sekuvo::os::StringTableEntry*> numbered;
  std::vector<std::pair<std::string, std::string_view>> windowTexts;
  for (const auto& entry : table.Entries()) {
    if (entry.IsNumbered()) {
      numbered.push_back(&entry);
    } else {
      windowTexts.emplace_back(AsciiUpperCase(entry.key), entry.text);
    }
  }
  std::sort(numbered.begin(), numbered.end(),
            [](const auto* a, const auto* b) { return a->number < b->number; });
  std::sort(windowTexts.begin(), windowTexts.end());

  std::ostringstream out;
  out << "// Generated by the resource compiler from resources/; do not edit.\n"
         "#include \"os/EmbeddedResources.h\"\n\n"
         "namespace sekuvo::os::embedded {\n\nnamespace {\n\n";
  out << "constexpr Resource kResources[] = {\n";
  for (const RawResource& resource : resources) {
    out << "    {" << View(resource.type) << ", " << resource.id << ",\n     "
        << View(resource.bytes) << "},\n";
  }
  out << "};\n\n";
  if (!numbered.empty()) {
    out << "constexpr NumberedText kNumberedTexts[] = {\n";
    for (const auto* entry : numbered) {
      out << "    {" << entry->number << ", " << View(entry->text) << "},\n";
    }
    out << "};\n\n";
  }
  if (!windowTexts.empty()) {
    out << "constexpr WindowText kWindowTexts[] = {\n";
    for (const auto& [key, text] : windowTexts) {
      out << "    {" << View(key) << ", " << View(text) << "},\n";
    }
    out << "};\n\n";
  }
  out << "}  // namespace\n\n"
         "std::span<const Resource> Resources() { return kResources; }\n"
      << "std::span<const NumberedText> NumberedTexts() { return "
      << (numbered.empty() ? "{}" : "kNumberedTexts") << "; }\n"
      << "std::span<const WindowText> WindowTexts() { return "
      << (windowTexts.empty() ? "{}" : "kWindowTexts") << "; }\n\n"
      << "}  // namespace sekuvo::os::embedded\n";
  return out.str();
}

std::string GenerateStringIds(const sekuvo::os::StringTable& table) {
  std::ostringstream out;
  out << "// Generated by the resource compiler from resources/strings/*.txt; do not edit.\n"
         "// The numbers of the program's own texts, for LoadResString.\n"
         "#pragma once\n\n#include <cstdint>\n\nnamespace sekuvo {\n\n";
  for (const auto& entry : table.Entries()) {
    if (entry.IsNumbered()) {
      out << "inline constexpr uint32_t k" << entry.identifier << " = " << entry.number << ";\n";
    }
  }
  out << "\n}  // namespace sekuvo\n";
  return out.str();
}

void Run(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  const sekuvo::os::StringTable table = ReadStringTables(options.stringFiles);
  const std::string versionBlock = BuildVersionBlock(options);
  options.resources.push_back({std::string(kVersionType), kVersionId, versionBlock});
  WriteFile(options.outputDir + "/EmbeddedResources.cpp", GenerateSource(options.resources, table));
  // The same block as a file of its own, for the Windows resource compiler, so that the version
  // resource of the executable and the one the program reads of itself are one and the same.
  WriteFile(options.outputDir + "/VersionBlock.bin", versionBlock);
  WriteFile(options.outputDir + "/StringIds.h", GenerateStringIds(table));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Run(argc, argv);
    return 0;
  } catch (const Fault& fault) {
    std::fprintf(stderr, "sekuvo_resgen: %s\n", fault.what());
    return 1;
  }
}
