// The command-line parser: turns the whole command line, the program path included, into an
// ordered list of "name=value" lines.
//
// Syntax: parameters are separated by blanks or tabs. "/Name" or "-Name" is a named parameter,
// "/Name:value" one with a value; the value may be quoted ("/Subject:"Mijn opgave"") and the
// name too ("/"Name":v" or ""Name":v"). A bare word or a quoted text is an unnamed parameter,
// named by its position ("0" is the program path). Double quotes cannot be escaped; a colon
// inside a value belongs to it, and so does a leading slash or minus sign after the colon
// ("/KeyFile:/home/a/key.xml"). A program path or a bare value that begins with a slash or a
// minus sign must be quoted, or it reads as a name.
//
// The caller registers the accepted names in KnownNames() and their defaults; abbreviated names
// are completed to the first registered name they begin with. One object is used by one thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "rtl/Classes.h"
#include "rtl/Exception.h"

namespace sekuvo {

// The outcome of a parse; the names are also the prefixes of the error messages.
enum class TCommandLineError : uint8_t {
  NoError = 0,
  Error = 1,                // a quoted and an unquoted text in one parameter
  InvalidName = 2,          // a name that matches no known name
  MissingName = 3,          // a colon without a name in front of it
  UnbalancedDblQuotes = 4,  // a double quote without its closing partner
};

std::string CommandLineErrorName(TCommandLineError kind);

// Raised by Parse with the message kind name + ": " + the excerpt of the command line.
class ECommandLineParameters : public Exception {
 public:
  ECommandLineParameters(TCommandLineError kind, std::string message)
      : Exception(std::move(message)), errorKind_(kind) {}
  TCommandLineError ErrorKind() const noexcept { return errorKind_; }

 private:
  TCommandLineError errorKind_;
};

class TCommandLineParameters : public TStringList {
 public:
  // Positions whose "given with a name" flag is recorded.
  static constexpr int kNamedFlagCount = 40;

  TCommandLineParameters() = default;

  // Accepted names in registration order, compared without case. Empty: every name is accepted
  // as written.
  TStringList& KnownNames() { return knownNames_; }
  const TStringList& KnownNames() const { return knownNames_; }
  const TStringList& Defaults() const { return defaults_; }

  // Replaces all items by the parse of `commandLine`; raises ECommandLineParameters on a syntax
  // error, keeping the items parsed before it.
  void Parse(const std::string& commandLine);

  // The first known name that begins with `name`, without case; empty when none does.
  virtual std::string ResolveName(const std::string& name) const;

  // The parameter at `position` was given with a name (positions 0 to 39; false beyond).
  bool IsNamed(int position) const;
  // An item with this name exists.
  bool IsSpecified(const std::string& name) const;
  // The value of the first item with this name, or the name's default when that is empty or
  // there is no such item.
  std::string GetValue(const std::string& name) const;
  std::string GetValueAt(int index) const;

  // Default of a known name; EListError when `name` is not one.
  void SetDefault(const std::string& name, const std::string& value);
  // Default of KnownNames()[index]; Defaults() grows with empty entries up to `index`.
  void SetDefaultAt(int index, const std::string& value);
  std::string GetDefault(const std::string& name) const;
  // Entry `index` of Defaults(), empty outside the list.
  std::string GetDefaultAt(int index) const;

  const std::string& CommandLine() const { return commandLine_; }
  const std::string& ErrorContext() const { return errorContext_; }
  // After an error: the whole parameter in which it was noticed, from its first character up to
  // the point of the error (for an unknown name, the whole parameter), unlike the excerpt,
  // which may cut a long one short.
  const std::string& ErrorParameter() const { return errorParameter_; }
  TCommandLineError ErrorKind() const { return errorKind_; }

 private:
  class Scanner;

  TStringList knownNames_;
  TStringList defaults_;
  std::string commandLine_;
  std::array<bool, kNamedFlagCount> namedFlags_{};
  std::string errorContext_;
  std::string errorParameter_;
  TCommandLineError errorKind_ = TCommandLineError::NoError;
};

}  // namespace sekuvo
