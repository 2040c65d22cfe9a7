// Helpers of the sekuvo-office tests: secured texts made in-process by the program's own
// converter with the demonstration office key, put back together after a test changed the
// document inside, and the demonstration key's private half as sekuvo-office reads it.
// Functions without shared state; the test's thread calls them.
#pragma once

#include <cstdint>
#include <string>

#include "office/OfficeKey.h"

namespace sekuvo::test {

struct TSecureFields {
  std::string idRespondent = "R&D <Zeeland> ~\tcaf\xC3\xA9 \xE2\x82\xAC";
  std::string surveyId = "ENQ-2026";
  std::string description = "C:\\Users\\respondent\\opgave 2026.xml";
};

// A preamble, the converter's output for `plain` and the two zero bytes, as the task writes
// them; the converter's temporary files go to the current test home's temporary folder.
std::string SecureWithConverter(const std::string& plain, const TSecureFields& fields = {});

// A secured text around `document` in the outer layout, made by the program's Base64 stage.
std::string Rewrapped(const std::string& document);

// tests/fixtures/keys/office-demo-private.pem, read by sekuvo-office.
const office::TOfficeKey& DemoOfficeKey();

}  // namespace sekuvo::test
