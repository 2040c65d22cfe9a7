// The layers of the source tree, read from its includes: every quoted include of a unit names
// a unit at or below the including one, and no unit below the user interface includes a Qt
// header. A new folder fails here until it has its place in the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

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
const std::map<std::string, std::vector<std::string>> kLayersBelow = {
    {"app", {"ui"}},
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
};

const std::set<std::string> kStreamUnits = {"FltrStrm", "Ba64Filt", "SHA1Strm",
                                            "FileStrm", "Hex2Bin",  "CryptLib"};

// The layer of a path relative to the source root ("securedoc/FltrStrm.h" is "streams").
std::string LayerOf(const fs::path& relative) {
  const std::string folder = relative.begin()->string();
  const std::string unit = relative.stem().string();
  if (folder == "task" && unit == "SKVLog") return "log";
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

// The files of the layered folders (with the folders that are not there yet skipped) and
// every include in them; `quoted` picks "..." includes, otherwise <...> ones.
std::vector<Include> IncludesOfTree(bool quoted) {
  const fs::path root = SEKUVO_SOURCE_DIR;
  const std::regex pattern(quoted ? R"re(^\s*#\s*include\s*"([^"]+)")re"
                                  : R"re(^\s*#\s*include\s*<([^>]+)>)re");
  std::vector<Include> includes;
  for (const auto& [folder, below] : kLayersBelow) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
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

TEST(LayersTest, EveryIncludeRunsDownwards) {
  const std::vector<Include> includes = IncludesOfTree(true);
  ASSERT_FALSE(includes.empty());
  for (const Include& include : includes) {
    const std::string from = LayerOf(include.file);
    const std::string to = LayerOf(fs::path(include.target));
    if (!kLayersBelow.contains(to)) {
      ADD_FAILURE() << Where(include) << "\"" << include.target
                    << "\" is not in a layered folder (includes name their folder)";
    } else if (!Reachable(from).contains(to)) {
      ADD_FAILURE() << Where(include) << "\"" << include.target << "\" runs upwards: " << from
                    << " may not include " << to;
    }
  }
}

TEST(LayersTest, NoQtHeaderBelowTheUserInterface) {
  for (const Include& include : IncludesOfTree(false)) {
    const bool qt = include.target.starts_with("Q") || include.target.starts_with("qt");
    const std::string layer = LayerOf(include.file);
    if (qt && layer != "ui" && layer != "app") {
      ADD_FAILURE() << Where(include) << "<" << include.target << "> is a Qt header in " << layer;
    }
  }
}

}  // namespace
}  // namespace sekuvo::test
