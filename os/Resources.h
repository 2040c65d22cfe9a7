// The program's own embedded resources, found by type and number.
//
// The build compiles the files of resources/ into the executable (and into every test): the
// Dutch string table, the built-in public key (type "PUBKEY", number 101) and the version
// block (type RT_VERSION, number 1). The table is constant for the life of the process, so any
// thread may read it; what is returned points into it and stays valid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sekuvo::os {

// Resource types used by the system; numeric Windows types are written as "#<number>".
inline constexpr std::string_view kResourceTypeVersion = "#16";
inline constexpr std::string_view kResourceTypePublicKey = "PUBKEY";
inline constexpr uint32_t kVersionResourceId = 1;
inline constexpr uint32_t kPublicKeyResourceId = 101;

// The bytes of resource `type`/`id` (types compared without case), or nothing.
std::optional<std::string_view> FindOwnResource(std::string_view type, uint32_t id);

// The program's own string table entry `id`, or nothing when the table has no such text.
std::optional<std::string_view> FindOwnString(uint32_t id);

// The program's own window text named `key` ("TMainForm.Caption", compared without case), or
// nothing when the table has no such text.
std::optional<std::string_view> FindOwnWindowText(std::string_view key);

}  // namespace sekuvo::os
