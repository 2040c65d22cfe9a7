// The English language module: it carries every text of the program, with the same
// placeholders in the same order, and nothing the program does not know.
#include <QTest>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "formats/StringTable.h"
#include "os/EmbeddedResources.h"
#include "rtl/SysUtils.h"
#include "tests/ui/qt/support/UiTesting.h"

namespace sekuvo::test {
namespace {

// The office's address is a build option, not a text of a language.
constexpr uint32_t kOfficeAddressText = 65231;

// The Format specifiers of a text, in order ("%s", "%8.8X", ...).
std::vector<std::string> Placeholders(std::string_view text) {
  // A percent sign, any run of minus signs, digits and dots, then one closing letter or a second
  // percent sign. "%8.8X" is one match and "%%" counts as well, while the sign in "100% of"
  // matches nothing because a space follows it. Static, so the expression is compiled once for all
  // texts.
  static const std::regex specifier("%[-0-9.]*[sdux%X]");
  std::vector<std::string> found;
  // The regex iterators point into a std::string that must outlive them, which a string_view
  // cannot supply.
  const std::string copy(text);
  for (auto it = std::sregex_iterator(copy.begin(), copy.end(), specifier);
       it != std::sregex_iterator(); ++it) {
    found.push_back(it->str());
  }
  return found;
}

// Reads the module from the source tree in binary mode, so its line ends and encoding reach the
// parser unchanged. A parse error is printed as a warning and does not end the test here; the
// table is returned as Parse left it.
os::StringTable ReadModule() {
  std::ifstream in(SEKUVO_SOURCE_DIR "/resources/lang/sekuvo.EN", std::ios::binary);
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  os::StringTable module;
  std::string error;
  if (!module.Parse(source, error)) qWarning("%s", error.c_str());
  return module;
}

}  // namespace

// Compares the two sets of texts in both directions: the first two tests look up each embedded
// text in the module, the third looks up each module entry among the embedded texts. A text added
// to the program or removed from it therefore needs the same change in the module.
class EnglishModuleTest : public QObject {
  Q_OBJECT

 private slots:
  void translatesEveryNumberedText() {
    const os::StringTable module = ReadModule();
    QVERIFY(!module.Entries().empty());
    for (const os::embedded::NumberedText& own : os::embedded::NumberedTexts()) {
      if (own.id == kOfficeAddressText) continue;
      const std::optional<std::string_view> english = module.Find(own.id);
      QVERIFY2(english.has_value(), ("no English text " + std::to_string(own.id)).c_str());
      // Comparing vectors checks number, kind and order together: "%s" and "%d" exchanged in a
      // translation fail, as does a lost one. The words around them may differ freely.
      QVERIFY2(Placeholders(*english) == Placeholders(own.text),
               ("the placeholders of text " + std::to_string(own.id) + " differ").c_str());
    }
  }

  void translatesEveryWindowText() {
    const os::StringTable module = ReadModule();
    for (const os::embedded::WindowText& own : os::embedded::WindowTexts()) {
      const std::optional<std::string_view> english = module.FindWindowText(own.key);
      QVERIFY2(english.has_value(), ("no English text " + std::string(own.key)).c_str());
      QVERIFY2(Placeholders(*english) == Placeholders(own.text),
               ("the placeholders of " + std::string(own.key) + " differ").c_str());
    }
  }

  void holdsNoTextTheProgramDoesNotKnow() {
    // Takes every embedded number, the office address included, so a module that does carry that
    // text is still accepted here.
    std::set<uint32_t> numbers;
    for (const auto& own : os::embedded::NumberedTexts()) numbers.insert(own.id);
    std::set<std::string> keys;
    for (const auto& own : os::embedded::WindowTexts()) keys.insert(std::string(own.key));
    const os::StringTable module = ReadModule();
    for (const os::StringTableEntry& entry : module.Entries()) {
      if (entry.IsNumbered()) {
        QVERIFY2(numbers.count(entry.number) == 1,
                 ("unknown text " + std::to_string(entry.number)).c_str());
      } else {
        // The module may write its keys in any case. They are raised to upper case before the
        // lookup, which needs the embedded keys to be upper case themselves.
        QVERIFY2(keys.count(UpperCase(entry.key)) == 1, ("unknown text " + entry.key).c_str());
      }
    }
  }
};

}  // namespace sekuvo::test

SEKUVO_UI_TEST_MAIN(sekuvo::test::EnglishModuleTest)

#include "EnglishModule_test.moc"
