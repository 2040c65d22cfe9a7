// The drop target on a window of the Qt view: paths dropped from the file manager reach the
// owner's drag-drop operation in the posted second step, filtered by MaxFiles, DropTypes, Accept
// and the drop query.
#include "ui/FileDrop.h"

#include <QTest>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os/System.h"
#include "tests/support/MessageOf.h"
#include "tests/ui/qt/support/UiTesting.h"
#include "ui/qt/QtFormView.h"
#include "ui/qt/QtTexts.h"

namespace sekuvo::test {
namespace {

// A form that files are dropped on, with one label in its upper left part; it writes down
// what reaches its drag-drop operation.
constexpr std::array<TControlSpec, 1> kDropControls{
    Row(0, "lblHere", TControlKind::ckLabel, {0, 0, 100, 50})};
// The label covers the upper left 100 by 50 of the 200 by 100 client area, so the points that the
// tests drop at, from (5, 5) to (30, 30), lie over it.
constexpr TFormSpec kDropForm{.name = "DropForm",
                              .clientWidth = 200,
                              .clientHeight = 100,
                              .fontHeight = 11,
                              .borderIcons = 0,
                              .stayOnTop = false,
                              .mainWindow = false,
                              .controls = kDropControls};

// DragDrop adds to dropped and to points in one call, so the entry at index i of one belongs to
// the entry at index i of the other.
class DropForm final : public TForm, public TDropTargetControl {
 public:
  DropForm() : TForm(kDropForm, 0) { FormCreate(); }

  std::string HelpText(int) const override { return {}; }
  TFileDrop* FileDropTarget() override { return target; }
  void DragDrop(const TFileDropSource& source, int32_t x, int32_t y) override {
    dropped.push_back(source);
    points.emplace_back(x, y);
  }
  TDropQueryEvent DragOverEvent() override { return dragOver; }
  // The tests see the effect of this from the outside, through acceptDrops() of the Qt window.
  void AcceptDrops(bool accept) override { SetAcceptDrops(accept); }

  // Not owned, and null until a test sets it: constructing a TFileDrop on the form does not fill
  // it in. A test whose drop target dies before the form sets it back to null.
  TFileDrop* target = nullptr;
  std::vector<TFileDropSource> dropped;
  std::vector<QPoint> points;
  // Empty unless a test fills it in.
  TDropQueryEvent dragOver;
};

// The form, its Qt window, and the drop target under test attached to the form.
struct DropWindow {
  // The order of these members matters. The drop target is built last, on a form that already has
  // its Qt window, and it is destroyed first, while both still exist.
  DropForm form;
  TQtFormView window{form, nullptr};
  TFileDrop drop{&form};
  // References, not copies, so they show what the form writes down later.
  std::vector<TFileDropSource>& dropped = form.dropped;
  std::vector<QPoint>& points = form.points;

  // This body runs after the members are built, so drop is complete when the form gets its
  // address.
  DropWindow() { form.target = &drop; }
  bool acceptDrops() const { return window.acceptDrops(); }
};

// Returns whether the window took the drop, which says nothing yet about the paths being handed
// on. The qualified name in the body reaches the helper of the enclosing namespace instead of this
// overload.
bool DropPaths(DropWindow& window, const QStringList& paths, QPoint position) {
  return test::DropPaths(window.window, paths, position);
}

// Keeps the order of the sources and only the last part of each path, so that expected values do
// not depend on where the test home lies: a path ending in data/een.xml gives een.xml.
std::vector<std::string> NamesOf(const std::vector<TFileDropSource>& sources) {
  std::vector<std::string> names;
  names.reserve(sources.size());
  for (const TFileDropSource& source : sources) {
    names.push_back(std::filesystem::path(source.FileName).filename().string());
  }
  return names;
}

}  // namespace

// The tests work in two steps: DropPaths delivers the drop, and ProcessMessages runs the posted
// message that hands the paths on. Checks placed between the two calls look at the state while the
// drop is still waiting.
class FileDropTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function and each data row, on the same object, so paths_
  // has to be emptied before the three files are added again.
  void init() {
    home_ = std::make_unique<UiHome>();
    paths_.clear();
    for (const char* name : {"een.xml", "twee.xml", "drie.xml"}) {
      paths_ << ToQString(home_->WriteFile(std::string("data/") + name, name));
    }
    std::filesystem::create_directories(home_->At("data/map"));
    folder_ = ToQString(home_->At("data/map"));
  }
  void cleanup() { home_.reset(); }

  void anOwnerMustBeGiven() {
    QCOMPARE(MessageOf<EFileDrop>([&] { TFileDrop drop(nullptr); }),
             std::optional<std::string>("Owner isn't created TWinControl"));
  }

  void anOwnerTakesOneDropTarget() {
    DropWindow window;
    // The drop member of DropWindow is already attached to this form, so this one is the second.
    QCOMPARE(MessageOf<EFileDrop>([&] { TFileDrop second(&window.form); }),
             std::optional<std::string>("Owner already contains TFileDrop"));
  }

  void pathsAreHandedOnAsTheSettingsSay_data() {
    // The enum travels through the table as an int and is cast back in the test.
    QTest::addColumn<int>("dropTypes");
    QTest::addColumn<int>("maxFiles");
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<QStringList>("handedOn");
    QTest::newRow("three files, at most one: the first")
        << int(fdtBoth) << 1 << false << QStringList{"een.xml"};
    QTest::newRow("three files, no limit: all, in order")
        << int(fdtFiles) << INT32_MAX << false << QStringList{"een.xml", "twee.xml", "drie.xml"};
    QTest::newRow("no files at all") << int(fdtFiles) << 0 << false << QStringList{};
    QTest::newRow("a negative limit takes none") << int(fdtFiles) << -1 << false << QStringList{};
    QTest::newRow("files only: the folder is left out")
        << int(fdtFiles) << INT32_MAX << true << QStringList{"een.xml", "twee.xml", "drie.xml"};
    QTest::newRow("folders only") << int(fdtDirectories) << INT32_MAX << true << QStringList{"map"};
    QTest::newRow("both") << int(fdtBoth) << INT32_MAX << true
                          << QStringList{"map", "een.xml", "twee.xml", "drie.xml"};
  }

  void pathsAreHandedOnAsTheSettingsSay() {
    QFETCH(int, dropTypes);
    QFETCH(int, maxFiles);
    QFETCH(bool, withFolder);
    QFETCH(QStringList, handedOn);
    DropWindow window;
    TFileDrop& drop = window.drop;
    drop.DropTypes = static_cast<TFileDropTypes>(dropTypes);
    drop.MaxFiles = maxFiles;
    QStringList dropped = paths_;
    // The folder goes in front, so the rows without folders show that an unwanted path is passed
    // over and the files behind it still arrive.
    if (withFolder) dropped.prepend(folder_);

    // True for the rows with a limit of 0 or -1 as well: MaxFiles does not refuse the drop, it
    // only cuts what is handed on later.
    QVERIFY(DropPaths(window, dropped, QPoint(10, 20)));
    QVERIFY2(window.dropped.empty(), "paths reach the owner only from the posted message");
    // The drop itself disables the target until the posted message has run, also in the rows where
    // nothing is handed on.
    QVERIFY(!drop.Enabled());
    Application().ProcessMessages();

    std::vector<std::string> expected;
    for (const QString& name : handedOn) expected.push_back(FromQString(name));
    QCOMPARE(NamesOf(window.dropped), expected);
    QVERIFY(drop.Enabled());
    for (const QPoint& point : window.points) QCOMPARE(point, QPoint(10, 20));
  }

  void aDroppedFolderCarriesTheDirectoryBit() {
    DropWindow window;
    TFileDrop& drop = window.drop;
    drop.DropTypes = fdtBoth;
    QVERIFY(DropPaths(window, {folder_}, QPoint(5, 5)));
    Application().ProcessMessages();
    QCOMPARE(window.dropped.size(), size_t{1});
    // The mask leaves other attribute bits out of the comparison, and the cast gives QCOMPARE the
    // same type on both sides.
    QCOMPARE(window.dropped[0].Attr & faDirectory, int(faDirectory));
    QCOMPARE(window.dropped[0].FileName, FromQString(folder_));
  }

  void aDroppedFileCarriesItsSizeAndTime() {
    DropWindow window;
    const std::string path = home_->WriteFile("data/omzet.xml", "<opgave>12345</opgave>");
    QVERIFY(DropPaths(window, {ToQString(path)}, QPoint(5, 5)));
    Application().ProcessMessages();
    QCOMPARE(window.dropped.size(), size_t{1});
    const TFileDropSource& source = window.dropped[0];
    // The content counts 8 characters for the opening tag, 5 for the digits and 9 for the closing
    // tag: 22.
    QCOMPARE(source.Size, uint32_t{22});
    QCOMPARE(source.Attr & faDirectory, 0);
    os::FileTime creation = 0, lastWrite = 0, local = 0;
    uint16_t date = 0, time = 0;
    QVERIFY(os::GetFileTimes(path, creation, lastWrite));
    QVERIFY(os::FileTimeToLocalFileTime(lastWrite, local));
    QVERIFY(os::FileTimeToDosDateTime(local, date, time));
    // The last write time in local time, packed the DOS way with the date in the upper 16 bits:
    // date 0x5A21 and time 0x6000 give 0x5A216000. The date is widened before the shift so that no
    // bits are lost.
    QCOMPARE(source.Time, uint32_t{date} << 16 | time);
  }

  void withoutAcceptNothingIsTaken() {
    DropWindow window;
    TFileDrop& drop = window.drop;
    drop.Accept = false;
    QVERIFY(!DropPaths(window, paths_, QPoint(5, 5)));
    Application().ProcessMessages();
    QVERIFY(window.dropped.empty());
    // A refused drop leaves nothing waiting and, unlike one that is taken, does not disable the
    // target.
    QVERIFY(drop.Pending().empty());
    QVERIFY(drop.Enabled());
  }

  void aFileGoneBeforeTheSecondStepIsSkipped() {
    DropWindow window;
    QVERIFY(DropPaths(window, paths_, QPoint(5, 5)));
    // The drop was taken with three paths. The second step passes over the missing one and goes on
    // to drie.xml.
    std::filesystem::remove(FromQString(paths_[1]));
    Application().ProcessMessages();
    QCOMPARE(NamesOf(window.dropped), (std::vector<std::string>{"een.xml", "drie.xml"}));
  }

  void aPathTooLongForTheDropIsSkipped() {
    DropWindow window;
    const std::string longName = home_->WriteFile("data/" + std::string(250, 'x'), "x");
    // "data/" and the name make 255 characters, so the home's own path has to add at least 5. This
    // check keeps the test from passing with a path that is too short to be skipped.
    QVERIFY(longName.size() >= 260);
    QVERIFY(DropPaths(window, {ToQString(longName), paths_[0]}, QPoint(5, 5)));
    Application().ProcessMessages();
    QCOMPARE(NamesOf(window.dropped), (std::vector<std::string>{"een.xml"}));
  }

  void disabledTheOwnerRefusesDrops() {
    DropWindow window;
    TFileDrop& drop = window.drop;
    drop.SetEnabled(false);
    QVERIFY(!DropPaths(window, paths_, QPoint(5, 5)));
    drop.SetEnabled(true);
    QVERIFY(DropPaths(window, {paths_[0]}, QPoint(5, 5)));
    Application().ProcessMessages();
    // One path, not four: the refused drop was not kept for later.
    QCOMPARE(window.dropped.size(), size_t{1});
  }

  void afterADropTheTargetIsEnabledWhateverWasSetMeanwhile() {
    DropWindow window;
    TFileDrop& drop = window.drop;
    QVERIFY(DropPaths(window, {paths_[0]}, QPoint(5, 5)));
    drop.SetEnabled(false);
    Application().ProcessMessages();
    QVERIFY(drop.Enabled());
    QVERIFY(window.acceptDrops());
  }

  void theDropQueryDecidesPerPath() {
    DropWindow window;
    TFileDrop& drop = window.drop;
    std::vector<TDragState> states;
    drop.OnDropQuery = [&](TFileDrop& sender, const TFileDropSource& source, int32_t x, int32_t y,
                           TDragState state, bool& accept) {
      QCOMPARE(&sender, &drop);
      QCOMPARE(QPoint(x, y), QPoint(7, 8));
      // The answer starts as true, so a query that leaves it alone takes the path.
      QVERIFY(accept);
      states.push_back(state);
      accept = !source.FileName.ends_with("twee.xml");
    };
    QVERIFY(DropPaths(window, paths_, QPoint(7, 8)));
    Application().ProcessMessages();
    QCOMPARE(NamesOf(window.dropped), (std::vector<std::string>{"een.xml", "drie.xml"}));
    // Three calls for two paths handed on: the query is also asked about the path it refuses.
    QCOMPARE(states, (std::vector<TDragState>{dsDragMove, dsDragMove, dsDragMove}));
  }

  void aFormsDragOverEventBecomesTheDropQuery() {
    DropForm form;
    TQtFormView window(form, nullptr);
    int asked = 0;
    // Set before the drop target is made. DropWindow would not do here, since it builds its target
    // together with the form.
    form.dragOver = [&](TFileDrop&, const TFileDropSource&, int32_t, int32_t, TDragState,
                        bool& accept) {
      ++asked;
      accept = false;
    };
    TFileDrop drop(&form);
    form.target = &drop;
    QVERIFY(test::DropPaths(window, {paths_[0]}, QPoint(5, 5)));
    Application().ProcessMessages();
    QCOMPARE(asked, 1);
    QVERIFY(form.dropped.empty());
  }

  void aDropOnAChildThatTakesNoDropsGoesToTheOwner() {
    DropWindow window;
    // This point lies inside the label, and the owner still gets the drop with the same
    // coordinates.
    QVERIFY(DropPaths(window, {paths_[0]}, QPoint(30, 30)));
    Application().ProcessMessages();
    QCOMPARE(window.dropped.size(), size_t{1});
    QCOMPARE(window.points[0], QPoint(30, 30));
  }

  void destroyingTheTargetEndsTheDrops() {
    DropForm form;
    TQtFormView window(form, nullptr);
    {
      TFileDrop drop(&form);
      form.target = &drop;
      QVERIFY(test::DropPaths(window, {paths_[0]}, QPoint(5, 5)));
      Application().ProcessMessages();
      // Cleared while the target still exists, so that the form does not hand out a pointer to a
      // destroyed object once the block ends.
      form.target = nullptr;
    }
    QVERIFY2(!window.acceptDrops(), "the owner takes no more drops from the file manager");
    QCOMPARE(form.dropped.size(), size_t{1});
    // With the old target gone a new one may be attached.
    TFileDrop again(&form);
  }

 private:
  std::unique_ptr<UiHome> home_;
  QStringList paths_;
  QString folder_;
};

}  // namespace sekuvo::test

// The test class has Q_OBJECT in a .cpp file, so the output of moc is included below, after the
// class definition it needs.
SEKUVO_UI_TEST_MAIN(sekuvo::test::FileDropTest)

#include "FileDrop_test.moc"
