#include "task/ComdLine.h"

#include <algorithm>
#include <optional>

#include "rtl/SysUtils.h"

namespace sekuvo {
namespace {

// The excerpt shown with an error ends just before the offset and holds at most this many
// characters.
constexpr size_t kExcerptLength = 31;

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// The excerpt of `text` in front of `offset`, starting at its first blank (or else its first
// tab) unless that is its last character.
std::string ErrorExcerpt(const std::string& text, size_t offset) {
  offset = std::min(offset, text.size());
  const size_t start = offset > kExcerptLength ? offset - kExcerptLength : 0;
  std::string excerpt = text.substr(start, offset - start);
  size_t cut = excerpt.find(' ');
  if (cut == std::string::npos) cut = excerpt.find('\t');
  if (cut != std::string::npos && cut + 1 < excerpt.size()) excerpt.erase(0, cut);
  return excerpt;
}

}  // namespace

std::string CommandLineErrorName(TCommandLineError kind) {
  switch (kind) {
    case TCommandLineError::NoError:
      return "NoError";
    case TCommandLineError::Error:
      return "Error";
    case TCommandLineError::InvalidName:
      return "InvalidName";
    case TCommandLineError::MissingName:
      return "MissingName";
    case TCommandLineError::UnbalancedDblQuotes:
      return "UnbalancedDblQuotes";
  }
  return {};
}

// Reads the text from left to right, collecting a pending name, value and quoted text, and adds
// one item per parameter when it is complete (the flush). An empty pending text counts as none.
class TCommandLineParameters::Scanner {
 public:
  Scanner(TCommandLineParameters& owner, const std::string& text) : owner_(owner), text_(text) {}

  // The outcome; on an error `errorOffset` is the character offset where it was noticed.
  TCommandLineError Run(size_t& errorOffset) {
    TCommandLineError result = TCommandLineError::NoError;
    while (pos_ < text_.size() && result == TCommandLineError::NoError) {
      result = Step();
    }
    if (result == TCommandLineError::NoError) result = Flush();
    errorOffset = errorOffset_.value_or(pos_);
    return result;
  }

  // Where the parameter in which the scan stopped begins.
  size_t ParameterStart() const { return parameterStart_; }

 private:
  TCommandLineError Step() {
    const char c = text_[pos_];
    // Right after the colon a slash or minus sign begins the value, not a new name, so that
    // an absolute path ("/KeyFile:/home/a/key.xml") needs no quotes.
    const bool valueFollowsColon = afterColon_;
    afterColon_ = false;
    if ((c == '/' || c == '-') && !valueFollowsColon) return ReadName();
    if (IsSeparator(c)) {
      const TCommandLineError result = Flush();
      if (result != TCommandLineError::NoError) return result;
      while (pos_ < text_.size() && IsSeparator(text_[pos_])) ++pos_;
      parameterStart_ = pos_;
      return result;
    }
    if (c == '"') return ReadQuoted(quoted_);
    if (c == ':') return ReadColon();
    const size_t end = FindSeparator(pos_);
    value_ = text_.substr(pos_, end - pos_);
    pos_ = end;
    return TCommandLineError::NoError;
  }

  TCommandLineError ReadName() {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '"') return ReadQuoted(name_);
    size_t end = pos_;
    while (end < text_.size() && !IsSeparator(text_[end]) && text_[end] != ':') ++end;
    name_ = text_.substr(pos_, end - pos_);
    pos_ = end;
    return TCommandLineError::NoError;
  }

  // The text between the double quote at the current position and the next one.
  TCommandLineError ReadQuoted(std::string& target) {
    const size_t close = text_.find('"', pos_ + 1);
    if (close == std::string::npos) {
      errorOffset_ = text_.size();
      return TCommandLineError::UnbalancedDblQuotes;
    }
    target = text_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    return TCommandLineError::NoError;
  }

  TCommandLineError ReadColon() {
    ++pos_;
    if (name_.empty() && !quoted_.empty()) {
      name_ = std::move(quoted_);
      quoted_.clear();
    }
    if (name_.empty()) return TCommandLineError::MissingName;
    afterColon_ = true;
    return TCommandLineError::NoError;
  }

  size_t FindSeparator(size_t from) const {
    while (from < text_.size() && !IsSeparator(text_[from])) ++from;
    return from;
  }

  TCommandLineError Flush() {
    if (!quoted_.empty()) {
      if (!value_.empty()) return TCommandLineError::Error;
      value_ = std::move(quoted_);
      quoted_.clear();
    }
    std::string name;
    if (!name_.empty()) {
      name = owner_.knownNames_.Count() > 0 ? owner_.ResolveName(name_) : name_;
      if (name.empty()) return TCommandLineError::InvalidName;
      MarkNamed(true);
    } else {
      if (value_.empty()) return TCommandLineError::NoError;
      name = IntToStr(count_);
      MarkNamed(false);
    }
    owner_.Add(name + "=" + value_);
    ++count_;
    name_.clear();
    value_.clear();
    return TCommandLineError::NoError;
  }

  void MarkNamed(bool named) {
    if (count_ < kNamedFlagCount) owner_.namedFlags_[static_cast<size_t>(count_)] = named;
  }

  TCommandLineParameters& owner_;
  const std::string& text_;
  size_t pos_ = 0;
  size_t parameterStart_ = 0;
  std::optional<size_t> errorOffset_;
  bool afterColon_ = false;
  std::string name_, value_, quoted_;
  int count_ = 0;
};

void TCommandLineParameters::Parse(const std::string& commandLine) {
  Clear();
  commandLine_ = commandLine;
  namedFlags_.fill(false);
  errorContext_.clear();
  errorParameter_.clear();
  size_t errorOffset = 0;
  Scanner scanner(*this, commandLine_);
  errorKind_ = scanner.Run(errorOffset);
  if (errorKind_ == TCommandLineError::NoError) return;
  errorContext_ = ErrorExcerpt(commandLine_, errorOffset);
  const size_t start = std::min(scanner.ParameterStart(), errorOffset);
  errorParameter_ = commandLine_.substr(start, errorOffset - start);
  throw ECommandLineParameters(errorKind_, CommandLineErrorName(errorKind_) + ": " + errorContext_);
}

std::string TCommandLineParameters::ResolveName(const std::string& name) const {
  for (int i = 0; i < knownNames_.Count(); ++i) {
    const std::string& known = knownNames_.Strings(i);
    if (name.size() <= known.size() && StartsText(name, known)) return known;
  }
  return {};
}

bool TCommandLineParameters::IsNamed(int position) const {
  return position >= 0 && position < kNamedFlagCount && namedFlags_[static_cast<size_t>(position)];
}

bool TCommandLineParameters::IsSpecified(const std::string& name) const {
  return IndexOfName(name) >= 0;
}

std::string TCommandLineParameters::GetValue(const std::string& name) const {
  const int index = IndexOfName(name);
  std::string value = index >= 0 ? ValueFromIndex(index) : std::string();
  return value.empty() ? GetDefault(name) : value;
}

std::string TCommandLineParameters::GetValueAt(int index) const { return GetValue(Names(index)); }

void TCommandLineParameters::SetDefault(const std::string& name, const std::string& value) {
  SetDefaultAt(knownNames_.IndexOf(name), value);
}

void TCommandLineParameters::SetDefaultAt(int index, const std::string& value) {
  while (defaults_.Count() <= index) defaults_.Add(std::string());
  defaults_.SetStrings(index, value);
}

std::string TCommandLineParameters::GetDefault(const std::string& name) const {
  return GetDefaultAt(knownNames_.IndexOf(name));
}

std::string TCommandLineParameters::GetDefaultAt(int index) const {
  return index >= 0 && index < defaults_.Count() ? defaults_.Strings(index) : std::string();
}

}  // namespace sekuvo
