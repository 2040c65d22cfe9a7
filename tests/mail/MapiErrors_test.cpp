/*
 * Pins the name and the Dutch sentence that belong to each MAPI result code. One parameterized
 * test asks MapiErrorName and MapiErrorText for the same code and compares both answers with a
 * row. Two suites feed it: the first runs through the table of codes 0 to 34, the second takes a
 * few codes outside it, where the answer is either a system text or a form with the code in
 * hexadecimal.
 */
#include "mail/MapiErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace sekuvo {
namespace {

// One code with both expected answers. The code is signed, so that the row for -1 can be written
// as it stands.
struct CodeCase {
  int32_t code;
  std::string name;
  std::string text;
};

// Puts the number next to the name in failure output, since a name such as a system text does not
// show which code was tested.
void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.code << " " << c.name; }

// The names and sentences of every code of the result table, with the system's texts where
// a code stands for a system condition (disk full 39, out of memory 14, access denied 5) and
// the unknown forms where the system has no text (7, 33 and 34 as names).
std::vector<CodeCase> ResultTable() {
  // The system texts are fetched with strerror at run time, so the rows do not depend on the
  // wording of one C library. Code 7 has a name form of its own, with the decimal number. Codes 33
  // and 34 do have a sentence but no name, so their names show the code in hexadecimal, padded to
  // eight digits: 33 is 2 * 16 + 1 and becomes $00000021.
  return {
      {0, "SUCCESS_SUCCESS", "Het verzendproces heeft de verwerking met succes uitgevoerd"},
      {1, "MAPI_USER_ABORT", "Het verzendproces is geannuleerd"},
      {2, "MAPI_E_FAILURE", "Het verzendproces heeft gefaald"},
      {3, "MAPI_E_LOGON_FAILURE", "De aanmelding is door het verzendproces afgewezen"},
      {4, "MAPI_E_DISK_FULL", std::strerror(ENOSPC)},
      {5, "MAPI_E_INSUFFICIENT_MEMORY", std::strerror(ENOMEM)},
      {6, "MAPI_E_ACCESS_DENIED", std::strerror(EACCES)},
      {7, "Mapi Error 7", "Het verzendproces meldt foutcode 0x00000007"},
      {8, "MAPI_E_TOO_MANY_SESSIONS", "Het verzendproces kan zoveel sessies niet aan"},
      {9, "MAPI_E_TOO_MANY_FILES", "Het verzendproces kan zoveel bestanden niet verwerken"},
      {10, "MAPI_E_TOO_MANY_RECIPIENTS",
       "Het verzendproces kan zoveel bestemmingen niet verwerken"},
      {11, "MAPI_E_ATTACHMENT_NOT_FOUND", "Het berichtaanhangsel is niet gevonden"},
      {12, "MAPI_E_ATTACHMENT_OPEN_FAILURE", "Het berichtaanhangsel kan niet geopend worden"},
      {13, "MAPI_E_ATTACHMENT_WRITE_FAILURE", "Het berichtaanhangsel kan niet verwerkt worden"},
      {14, "MAPI_E_UNKNOWN_RECIPIENT", "Het bestemmingsadres is niet lokaal bekend"},
      {15, "MAPI_E_BAD_RECIPTYPE", "Het adrestype van de bestemming wordt niet ondersteund"},
      {16, "MAPI_E_NO_MESSAGES", "Er zijn geen berichten"},
      {17, "MAPI_E_INVALID_MESSAGE", "Het bericht is ongeldig"},
      {18, "MAPI_E_TEXT_TOO_LARGE", "De tekst van het bericht is te lang"},
      {19, "MAPI_E_INVALID_SESSION", "De sessie van het verzendproces is ongeldig"},
      {20, "MAPI_E_TYPE_NOT_SUPPORTED", "Het verzendproces ondersteunt het type niet"},
      {21, "MAPI_E_AMBIGUOUS_RECIPIENT", "Het bestemmingsadres is niet eenduidig"},
      {22, "MAPI_E_MESSAGE_IN_USE", "Het bericht is al in gebruik"},
      {23, "MAPI_E_NETWORK_FAILURE", "De netwerkverbinding is niet bruikbaar"},
      {24, "MAPI_E_INVALID_EDITFIELDS", "De ingevulde velden zijn ongeldig"},
      {25, "MAPI_E_INVALID_RECIPS", "De bestemming is ongeldig"},
      {26, "MAPI_E_NOT_SUPPORTED", "Het verzendproces ondersteunt de bewerking niet"},
      {27, "MAPI_E_LOGOFFFAILURE", "De afmelding bij het verzendproces is mislukt"},
      {28, "MAPI_E_RESOLVENAME", "Het bestemmingsadres is niet te bepalen"},
      {29, "MAPI_E_NOPRODUCT", "Er is geen bruikbaar programma voor het verzendproces"},
      {30, "MAPI_INVCMDLINE", "De opdrachtregel is ongeldig"},
      {31, "MAPI_E_SENDMAILFAILED", "Het verzendproces kan het bericht niet versturen"},
      {32, "MAPI_E_TIMEOUT", "Het verzendproces heeft te veel tijd nodig"},
      {33, "Unknown MAPI Error $00000021", "Het lezen van het gegevensbestand is mislukt"},
      {34, "Unknown MAPI Error $00000022", "Het indelen van het bericht is mislukt"},
  };
}

// Adds no state; it lets both suites below run the same test with different rows.
class ResultCodeTable : public ::testing::TestWithParam<CodeCase> {};

// Both checks are EXPECT, so a wrong name does not hide a wrong sentence. For a code such as 80
// the two functions give the same system text, while for 35 the name writes the number after "$"
// and the sentence writes it after "0x".
TEST_P(ResultCodeTable, NameAndText) {
  EXPECT_EQ(MapiErrorName(GetParam().code), GetParam().name);
  EXPECT_EQ(MapiErrorText(GetParam().code), GetParam().text);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite. Code33 meets that. The suite below uses the row index instead, because a name
// made from -1 would contain a minus sign.
INSTANTIATE_TEST_SUITE_P(EveryCode, ResultCodeTable, ::testing::ValuesIn(ResultTable()),
                         [](const auto& row) { return "Code" + std::to_string(row.param.code); });

// Codes beyond the table read as system error codes: with the system's text where it has one,
// else in the unknown forms. Codes compare unsigned, so a negative code is unknown.
INSTANTIATE_TEST_SUITE_P(
    OtherCodes, ResultCodeTable,
    ::testing::Values(CodeCase{80, std::strerror(EEXIST), std::strerror(EEXIST)},
                      CodeCase{126, std::strerror(ENOENT), std::strerror(ENOENT)},
                      CodeCase{35, "Unknown MAPI Error $00000023",
                               "Het verzendproces meldt foutcode 0x00000023"},
                      CodeCase{0x7ABCDEF0, "Unknown MAPI Error $7ABCDEF0",
                               "Het verzendproces meldt foutcode 0x7ABCDEF0"},
                      CodeCase{-1, "Unknown MAPI Error $FFFFFFFF",
                               "Het verzendproces meldt foutcode 0xFFFFFFFF"}),
    [](const auto& row) { return "Index" + std::to_string(row.index); });

}  // namespace
}  // namespace sekuvo
