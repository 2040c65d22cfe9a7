// TStringList of rtl/Classes.h.
#include <algorithm>
#include <utility>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

namespace sekuvo {

// Clearing here deletes the attached objects when the list owns them.
TStringList::~TStringList() { Clear(); }

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
}

// Deletes the object only when the list owns its objects, but clears the pointer in both modes. A
// null object is harmless to delete.
void TStringList::Release(Item& item) {
  if (ownsObjects_) delete item.object;
  item.object = nullptr;
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].text;
}

void TStringList::SetStrings(int index, const std::string& text) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)].text = text;
}

TObject* TStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].object;
}

// An owned object that is replaced by another is deleted, so that nothing leaks.
void TStringList::SetObjects(int index, TObject* object) {
  CheckIndex(index);
  Item& item = items_[static_cast<size_t>(index)];
  // Setting the same object again must not release it, or the item would be left pointing at a
  // deleted object.
  if (item.object != object) Release(item);
  item.object = object;
}

int TStringList::Add(const std::string& text) { return AddObject(text, nullptr); }

int TStringList::AddObject(const std::string& text, TObject* object) {
  items_.push_back(Item{text, object});
  return Count() - 1;
}

void TStringList::Insert(int index, const std::string& text) { InsertObject(index, text, nullptr); }

void TStringList::InsertObject(int index, const std::string& text, TObject* object) {
  // An index equal to Count() is allowed here, unlike in CheckIndex, and appends the item.
  if (index < 0 || index > Count()) RaiseListIndexError(index);
  items_.insert(items_.begin() + index, Item{text, object});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  // The object has to be released before the erase, since afterwards the index refers to the next
  // item.
  Release(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
}

void TStringList::Clear() {
  for (Item& item : items_) Release(item);
  items_.clear();
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  // Text and object move together, and ownership is not affected.
  std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
  if (!caseSensitive_) return CompareText(a, b);
  const int order = a.compare(b);
  // std::string::compare may return any positive or negative number, so the result is reduced to
  // -1, 0 or 1.
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int TStringList::IndexOf(const std::string& text) const {
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(items_[static_cast<size_t>(i)].text, text) == 0) return i;
  }
  return -1;
}

// Finds the first line whose part before the first "=" matches. Lines without "=" are skipped, so
// a line "abc" is not found under the name "abc".
int TStringList::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& text = items_[static_cast<size_t>(i)].text;
    const size_t separator = text.find('=');
    if (separator != std::string::npos && CompareStrings(text.substr(0, separator), name) == 0) {
      return i;
    }
  }
  return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<size_t>(i)].object == object) return i;
  }
  return -1;
}

std::string TStringList::Names(int index) const {
  const std::string& text = Strings(index);
  const size_t separator = text.find('=');
  return separator == std::string::npos ? std::string() : text.substr(0, separator);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& text = Strings(index);
  const size_t separator = text.find('=');
  // Only the first "=" separates, so "a=b=c" has the name "a" and the value "b=c".
  return separator == std::string::npos ? std::string() : text.substr(separator + 1);
}

std::string TStringList::Values(const std::string& name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStringList::SetValues(const std::string& name, const std::string& value) {
  int index = IndexOfName(name);
  // Setting an empty value removes the first line of that name, or does nothing when there is
  // none.
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  if (index < 0) index = Add(std::string());
  // The line is rebuilt with the caller's spelling of the name, and any object attached to it
  // stays.
  SetStrings(index, name + "=" + value);
}

void TStringList::Sort() {
  // The sort is stable, so lines that compare equal, such as "A" and "a" without case, keep their
  // order.
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    return CompareStrings(a.text, b.text) < 0;
  });
}

std::string TStringList::Text() const {
  std::string text;
  for (const Item& item : items_) {
    text += item.text;
    // Each line gets a break, the last one included; SetText adds no empty line for that final
    // break.
    text += "\r\n";
  }
  return text;
}

void TStringList::SetText(const std::string& text) {
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    // A CR LF pair counts as one break, while a lone CR or LF is a break by itself. "a\r\nb" gives
    // "a" and "b", whereas "a\n\nb" gives "a", an empty line and "b".
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

void TStringList::Assign(const TStringList& other) {
  if (&other == this) return;
  Clear();
  items_ = other.items_;
}

}  // namespace sekuvo
