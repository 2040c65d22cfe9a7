// A secret typed by a person at the process's terminal (the console on Windows): the prompt is
// shown there and one line is read with echo off; the terminal's settings are restored
// afterwards, on POSIX also when an interrupt or stop signal came meanwhile (they are held back
// while echo is off). For the office's passphrase. Any thread, one at a time.
#pragma once

#include <cstddef>
#include <string>

namespace sekuvo::os {

// Reads the line, UTF-8 without its line end, into `buffer` (at most `capacity` bytes; the
// caller wipes it) and its length into `length`. False with kErrorNotReady when the process
// has no terminal, kErrorInsufficientBuffer when the line is longer, or the system's error.
bool ReadHiddenLine(const std::string& prompt, char* buffer, size_t capacity, size_t& length);

}  // namespace sekuvo::os
