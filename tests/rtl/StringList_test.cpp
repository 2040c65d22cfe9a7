/*
 * Pins down how TStringList stores, finds, sorts and splits strings, and when it deletes the
 * objects attached to them. Most tests fill a list and compare its whole content through TextsOf,
 * so that order and count are checked together. Ownership is observed through Tracked, whose
 * destructor raises a counter that lives in the test body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Classes.h"
#include "tests/rtl/support/StringListTexts.h"
#include "tests/support/MessageOf.h"

namespace sekuvo {
namespace {

using Texts = std::vector<std::string>;

using test::MessageOf;
using test::TextsOf;

void AddAll(TStringList& list, const Texts& texts) {
  for (const std::string& text : texts) list.Add(text);
}

// Counts its own destruction, to see which objects a list deletes.
class Tracked : public TObject {
 public:
  explicit Tracked(int& deleted) : deleted_(deleted) {}
  ~Tracked() override { ++deleted_; }

 private:
  // A reference to the test's own counter, so the counter must be declared before the objects and
  // lists that can still raise it.
  int& deleted_;
};

TEST(TStringListTest, NameValueItems) {
  TStringList list;
  // An item is split at its first "=": "Key=a=b" has the name "Key" and the value "a=b". "Empty="
  // has a name with an empty value, which differs from "plain".
  AddAll(list, {"FileToSecure=C:\\data\\a.xml", "plain", "Empty=", "Key=a=b"});
  EXPECT_EQ(list.Names(0), "FileToSecure");
  EXPECT_EQ(list.ValueFromIndex(0), "C:\\data\\a.xml");
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.ValueFromIndex(1), "");
  EXPECT_EQ(list.Values("key"), "a=b");
  EXPECT_EQ(list.IndexOfName("EMPTY"), 2);
  EXPECT_EQ(list.IndexOfName("plain"), -1);  // an item without "=" has no name
  EXPECT_EQ(list.Values("missing"), "");

  // Setting a value rewrites the whole item, so the name takes the new spelling "key". An unknown
  // name is appended, and an empty value removes the item, here "Empty=" at index 2.
  list.SetValues("key", "c");
  list.SetValues("New", "1");
  list.SetValues("Empty", "");
  EXPECT_EQ(TextsOf(list), (Texts{"FileToSecure=C:\\data\\a.xml", "plain", "key=c", "New=1"}));
}

TEST(TStringListTest, LookUpIgnoresCaseUnlessCaseSensitive) {
  TStringList list;
  AddAll(list, {"Alpha", "ALPHA", "Name=x"});
  // The first two items both match when case is ignored; the lowest index wins.
  EXPECT_EQ(list.IndexOf("alpha"), 0);
  EXPECT_EQ(list.IndexOfName("NAME"), 2);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("ALPHA"), 1);
  EXPECT_EQ(list.IndexOf("alpha"), -1);
  EXPECT_EQ(list.IndexOfName("NAME"), -1);
}

TEST(TStringListTest, DuplicatesAreKept) {
  TStringList list;
  AddAll(list, {"same", "Same", "same"});
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf("SAME"), 0);
}

TEST(TStringListTest, SortIsStableAndCarriesTheObjects) {
  int deleted = 0;
  Tracked first(deleted), second(deleted);
  TStringList list;
  list.AddObject("b", &first);
  list.Add("A");
  list.AddObject("B", &second);
  list.Add("a");
  list.Sort();
  // Without case "A" equals "a" and "b" equals "B", so equal items keep the order in which they
  // were added.
  EXPECT_EQ(TextsOf(list), (Texts{"A", "a", "b", "B"}));
  EXPECT_EQ(list.Objects(2), &first);
  EXPECT_EQ(list.Objects(3), &second);

  list.SetCaseSensitive(true);
  list.Sort();
  // With case the capitals come first, as their character codes are lower than those of the small
  // letters.
  EXPECT_EQ(TextsOf(list), (Texts{"A", "B", "a", "b"}));
}

TEST(TStringListTest, OwnedObjectsAreDeletedWhenDropped) {
  int deleted = 0;
  {
    TStringList list;
    list.SetOwnsObjects(true);
    list.AddObject("deleted", new Tracked(deleted));
    list.AddObject("replaced", new Tracked(deleted));
    list.AddObject("cleared", new Tracked(deleted));
    list.AddObject("destroyed", new Tracked(deleted));
    // Index 0 shifts here: after this call it is "replaced", whose old object goes next. Clear
    // then drops the three left (2 + 3 = 5), and the last object goes with the list.
    list.Delete(0);
    EXPECT_EQ(deleted, 1);
    list.SetObjects(0, new Tracked(deleted));
    EXPECT_EQ(deleted, 2);
    list.Clear();
    EXPECT_EQ(deleted, 5);
    list.AddObject("destroyed", new Tracked(deleted));
  }
  EXPECT_EQ(deleted, 6);
}

TEST(TStringListTest, ObjectsNotOwnedStayAlive) {
  int deleted = 0;
  Tracked object(deleted);
  {
    TStringList list;
    list.AddObject("borrowed", &object);
    TStringList copy;
    // Assign copies the pointer and not the object, so both lists refer to the same one.
    copy.Assign(list);
    EXPECT_EQ(copy.Objects(0), &object);
    list.Delete(0);
  }
  EXPECT_EQ(deleted, 0);
}

TEST(TStringListTest, IndexOutsideTheListRaises) {
  TStringList list;
  AddAll(list, {"one", "two"});
  EXPECT_EQ(MessageOf<EListError>([&] { list.Strings(2); }), "List index out of bounds (2)");
  EXPECT_THROW(list.Strings(-1), EListError);
  EXPECT_THROW(list.Delete(2), EListError);
  EXPECT_THROW(list.Exchange(0, 5), EListError);
  // Insert also takes the index just past the last item, to append: with two items 2 is valid and
  // 3 is not.
  EXPECT_THROW(list.Insert(3, "x"), EListError);
  list.Insert(2, "end");
  list.Insert(0, "start");
  // Also shows that the refused calls above changed nothing.
  EXPECT_EQ(TextsOf(list), (Texts{"start", "one", "two", "end"}));
}

TEST(TStringListTest, SetTextSplitsAtEveryLineBreak) {
  struct Case {
    const char* text;
    Texts lines;
  };
  // CR LF counts as one break, a lone CR or LF as one too. A break at the end closes the last line
  // without starting another, so "\n" is one empty line and "" is none.
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\n", {"one"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\ntwo\rthree", {"one", "two", "three"}},
      {"one\r\n\r\ntwo\r\n", {"one", "", "two"}},
      {"\n", {""}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(TextsOf(list), c.lines) << c.text;
  }
}

TEST(TStringListTest, TextEndsEveryItemWithCrLf) {
  TStringList list;
  AddAll(list, {"a", "", "b"});
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
}

}  // namespace
}  // namespace sekuvo
