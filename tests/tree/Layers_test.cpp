// The layers of the source tree, read from its includes: every top-level folder has its place in
// the table below or is one of the folders set aside, every quoted include of a unit names a unit
// at or below the including one, and no unit below the user interface includes a Qt header. A
// new folder fails here until it has its place in the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"

namespace sekuvo::test {
namespace {

namespace fs = std::filesystem;

// Each layer with the layers right below it; a layer may include its own units and everything
// that lies below it, directly or further down. Two layers are parts of a folder:
// - "log" is the session log, task/SKVLog, its own target so that securedoc/ and mail/ can log
//   without depending on the task;
// - "streams" are the plain streams and stages of securedoc/, below the key and random units of
//   pubkey/; the cipher, the constants, the coder and the converter stay in "securedoc" above.
// "mapi-c" are the Simple MAPI C declarations that mail/ and the providers share; "api-c" is the
// os/ header they take the Windows API's calling convention and basic types from, which needs
// no library, so the providers stay apart from the os layer.
// "ui-qt" and "ui-win32" are the Qt and the Win32 views of the forms (ui/qt/, ui/win32/), above
// the forms' logic, which is "ui" and uses no toolkit.
// "formats" are the file formats below the system seam, with no system call; "helpers" are the
// small programs the program starts, which use none of its units.
const std::map<std::string, std::vector<std::string>> kLayersBelow = {
    {"app", {"ui-qt", "ui-win32"}},
    {"ui-qt", {"ui"}},
    {"ui-win32", {"ui"}},
    {"office", {"securedoc"}},
    {"ui", {"task"}},
    {"task", {"securedoc", "mail"}},
    {"securedoc", {"pubkey", "log"}},
    {"pubkey", {"streams"}},
    {"streams", {"log"}},
    {"mail", {"log", "mapi-c"}},
    {"providers", {"mapi-c"}},
    {"mapi-c", {"api-c"}},
    {"api-c", {}},
    {"log", {"platform"}},
    {"platform", {"rtl", "resources"}},
    {"rtl", {"os"}},
    {"resources", {"os"}},
    {"os", {"api-c", "formats"}},
    {"formats", {}},
    {"helpers", {}},
};

const std::set<std::string> kStreamUnits = {"FltrStrm",       "Ba64Filt", "SHA1Strm", "FileStrm",
                                            "WriteBackPacer", "Hex2Bin",  "CryptLib"};

// The layer of a path relative to the source root ("securedoc/FltrStrm.h" is "streams").
std::string LayerOf(const fs::path& relative) {
  const std::string folder = relative.begin()->string();
  const std::string unit = relative.stem().string();
  if (folder == "task" && unit == "SKVLog") return "log";
  if (folder == "ui" && std::distance(relative.begin(), relative.end()) > 2) {
    const std::string view = std::next(relative.begin())->string();
    if (view == "qt" || view == "win32") return "ui-" + view;
  }
  if (folder == "securedoc" && kStreamUnits.contains(unit)) return "streams";
  if (folder == "mail" && unit == "MapiTypes") return "mapi-c";
  if (folder == "os" && unit == "ApiTypes") return "api-c";
  return folder;
}

std::set<std::string> Reachable(const std::string& layer) {
  std::set<std::string> reached = {layer};
  std::vector<std::string> pending = {layer};
  while (!pending.empty()) {
    const auto found = kLayersBelow.find(pending.back());
    pending.pop_back();
    if (found == kLayersBelow.end()) continue;
    for (const std::string& below : found->second) {
      if (reached.insert(below).second) pending.push_back(below);
    }
  }
  return reached;
}

struct Include {
  fs::path file;  // relative to the source root
  int line;
  std::string target;
};

// The folders of the source root that hold no layer: the tests, the fuzz targets and the
// benchmarks, which may use every layer, and the build scripts and the documents. Hidden folders
// (.git, .ci) and build trees (build*, which git ignores) are not part of the sources either.
const std::set<std::string> kFoldersAside = {"tests", "fuzz", "bench", "cmake", "doc", "scripts"};

bool IsAside(const std::string& folder) {
  return kFoldersAside.contains(folder) || folder.starts_with(".") || folder.starts_with("build");
}

// The top-level folders below `root` that are neither in the table nor set aside.
std::vector<std::string> FoldersWithoutAPlace(const fs::path& root) {
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string folder = entry.path().filename().string();
    if (entry.is_directory() && !IsAside(folder) && !kLayersBelow.contains(folder)) {
      folders.push_back(folder);
    }
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

// The files of every folder of `root` that is not set aside, and every include in them;
// `quoted` picks "..." includes, otherwise <...> ones.
std::vector<Include> IncludesOfTree(const fs::path& root, bool quoted) {
  const std::regex pattern(quoted ? R"re(^\s*#\s*include\s*"([^"]+)")re"
                                  : R"re(^\s*#\s*include\s*<([^>]+)>)re");
  std::vector<Include> includes;
  for (const auto& top : fs::directory_iterator(root)) {
    if (!top.is_directory() || IsAside(top.path().filename().string())) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      std::ifstream in(entry.path());
      std::string text;
      std::smatch match;
      for (int line = 1; std::getline(in, text); ++line) {
        if (std::regex_search(text, match, pattern)) {
          includes.push_back({fs::relative(entry.path(), root), line, match[1].str()});
        }
      }
    }
  }
  return includes;
}

std::string Where(const Include& include) {
  return include.file.string() + ":" + std::to_string(include.line) + ": ";
}

// A message for each quoted include below `root` that leaves the layered folders or runs upwards.
std::vector<std::string> IncludeFaults(const fs::path& root) {
  std::vector<std::string> faults;
  for (const Include& include : IncludesOfTree(root, true)) {
    const std::string from = LayerOf(include.file);
    const std::string to = LayerOf(fs::path(include.target));
    if (!kLayersBelow.contains(to)) {
      faults.push_back(Where(include) + "\"" + include.target +
                       "\" is not in a layered folder (includes name their folder)");
    } else if (!Reachable(from).contains(to)) {
      faults.push_back(Where(include) + "\"" + include.target + "\" runs upwards: " + from +
                       " may not include " + to);
    }
  }
  return faults;
}

TEST(LayersTest, EveryFolderHasItsPlace) {
  for (const std::string& folder : FoldersWithoutAPlace(SEKUVO_SOURCE_DIR)) {
    ADD_FAILURE() << folder << "/ has no place in the layer table (tests/tree/Layers_test.cpp)";
  }
}

TEST(LayersTest, EveryIncludeRunsDownwards) {
  ASSERT_FALSE(IncludesOfTree(SEKUVO_SOURCE_DIR, true).empty());
  for (const std::string& fault : IncludeFaults(SEKUVO_SOURCE_DIR)) ADD_FAILURE() << fault;
}

TEST(LayersTest, NoQtHeaderOutsideTheQtView) {
  for (const Include& include : IncludesOfTree(SEKUVO_SOURCE_DIR, false)) {
    const bool qt = include.target.starts_with("Q") || include.target.starts_with("qt");
    const std::string layer = LayerOf(include.file);
    if (qt && layer != "ui-qt" && layer != "app") {
      ADD_FAILURE() << Where(include) << "<" << include.target << "> is a Qt header in " << layer;
    }
  }
}

// The forms' logic is drawn by both views and tested without either: it includes neither Qt nor
// the Windows API.
TEST(LayersTest, TheFormsLogicUsesNoToolkit) {
  for (const Include& include : IncludesOfTree(SEKUVO_SOURCE_DIR, false)) {
    const bool toolkit = include.target.starts_with("Q") || include.target.starts_with("qt") ||
                         include.target == "windows.h";
    if (toolkit && LayerOf(include.file) == "ui") {
      ADD_FAILURE() << Where(include) << "<" << include.target << "> in the forms' logic";
    }
  }
}

// The layer table that a page quotes: the rows below its header "| layer | ... |", each the layer
// (its folder in backticks, or its name), what it holds and the layers right below it.
std::map<std::string, std::vector<std::string>> QuotedTable(const fs::path& page) {
  std::map<std::string, std::vector<std::string>> table;
  std::ifstream in(page);
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.starts_with("| layer |")) {
      inTable = true;
    } else if (inTable && !line.starts_with("|")) {
      break;
    } else if (inTable && !line.starts_with("|---")) {
      std::vector<std::string> cells;
      std::stringstream row(line.substr(1));
      for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
      if (cells.size() < 3) continue;
      const auto plain = [](std::string text) {
        std::erase_if(text, [](char c) { return c == '`' || c == '/' || c == ' '; });
        return text;
      };
      std::vector<std::string> below;
      std::stringstream names(cells[2]);
      for (std::string name; std::getline(names, name, ',');) {
        if (!plain(name).empty()) below.push_back(plain(name));
      }
      table[plain(cells[0])] = below;
    }
  }
  return table;
}

// The pages that show the table to a reader quote it as it is.
TEST(LayersTest, ThePagesQuoteTheTable) {
  for (const char* page : {"README.md", "doc/design.md"}) {
    EXPECT_EQ(QuotedTable(fs::path(SEKUVO_SOURCE_DIR) / page), kLayersBelow) << page;
  }
}

// The rule itself, on a small tree of its own: a folder outside the table is named, and what it
// includes from above counts as running upwards; the folders set aside are passed over.
TEST(LayersTest, AFolderWithoutAPlaceIsNamed) {
  const ScratchDir scratch;
  scratch.PlaceFile("ui/FMain.h", "#pragma once\n");
  scratch.PlaceFile("task/SKVTask.h", "#pragma once\n");
  scratch.PlaceFile("probe/Upward.cpp", "#include \"ui/FMain.h\"\n#include \"task/SKVTask.h\"\n");
  scratch.PlaceFile("tests/Anything_test.cpp", "#include \"ui/FMain.h\"\n");
  scratch.PlaceFile("build-probe/Generated.cpp", "#include \"ui/FMain.h\"\n");
  const fs::path root = scratch.Path();

  EXPECT_EQ(FoldersWithoutAPlace(root), std::vector<std::string>{"probe"});
  EXPECT_EQ(
      IncludeFaults(root),
      (std::vector<std::string>{
          "probe/Upward.cpp:1: \"ui/FMain.h\" runs upwards: probe may not include ui",
          "probe/Upward.cpp:2: \"task/SKVTask.h\" runs upwards: probe may not include task"}));
}

}  // namespace
}  // namespace sekuvo::test
