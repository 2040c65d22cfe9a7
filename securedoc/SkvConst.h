// The literal vocabulary of the secure document: the XML declaration, the element names, the
// algorithm names, the date pattern, the boundary marker of the secured text and the words of
// the source formats. Constants only; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace sekuvo::skv {

inline constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="utf-8"?>)";
inline constexpr std::string_view kLineBreak = "\r\n";

// The layout of the text: the outer Base64 layer's line length, a blank line after every so many
// full lines in both Base64 layers, and the wrapped key's hexadecimal digits a line.
inline constexpr int32_t kOuterLineLength = 64;
inline constexpr int32_t kBlankLineEvery = 100;
inline constexpr int32_t kWrappedKeyDigitsPerLine = 64;

// Elements of the document, in the order they are written.
inline constexpr std::string_view kKlovexMessage = "KlovexMessage";
inline constexpr std::string_view kGenerator = "Generator";
inline constexpr std::string_view kSimpleMapiProvider = "SimpleMapiProvider";
inline constexpr std::string_view kIdRespondent = "IdRespondent";
inline constexpr std::string_view kRecipient = "Recipient";
inline constexpr std::string_view kSurveyID = "SurveyID";
inline constexpr std::string_view kTransActID = "TransActID";
inline constexpr std::string_view kTransActCreatedUTC = "TransActCreatedUTC";
inline constexpr std::string_view kTransActCreatedLocal = "TransActCreatedLocal";
inline constexpr std::string_view kSrcDataFormat = "SrcDataFormat";
inline constexpr std::string_view kSrcDataVersion = "SrcDataVersion";
inline constexpr std::string_view kSrcDataSize = "SrcDataSize";
inline constexpr std::string_view kSrcDataCreatedUTC = "SrcDataCreatedUTC";
inline constexpr std::string_view kSrcDataChangedUTC = "SrcDataChangedUTC";
inline constexpr std::string_view kSrcDataDescription = "SrcDataDescription";
inline constexpr std::string_view kPubAlg = "PubAlg";
inline constexpr std::string_view kPubKeyIdAlg = "PubKeyIdAlg";
inline constexpr std::string_view kPubKeyId = "PubKeyId";
inline constexpr std::string_view kSymAlg = "SymAlg";
inline constexpr std::string_view kSymKey = "SymKey";
inline constexpr std::string_view kSrcDataHashAlg = "SrcDataHashAlg";
inline constexpr std::string_view kSrcData = "SrcData";
inline constexpr std::string_view kSrcDataHashVal = "SrcDataHashVal";

// Algorithms: RSA with PKCS#1 v1.5 for the document key, SHA-1 for the key identifier and the
// hash, Triple-DES EDE3 CBC behind a random IV in clear for the questionnaire.
inline constexpr std::string_view kPubAlgName = "RSAPkcs1V15";
inline constexpr std::string_view kHashAlgName = "SHA1";
inline constexpr std::string_view kSymAlgName = "DES-EDE3-CBC-RIV";

inline constexpr std::string_view kDateFormat = "yyyymmdd hhnnss";

// Stands alone on the first and the last line of the secured text.
inline constexpr std::string_view kBoundaryMarker =
    "=_=_=_=_Klovex_CABD65F0-4823-11D4-AFA3-00C04F053C94";

// Words of SrcDataFormat. Entry 0 stands for a format that was not given and is written when
// the caller names none; the others name the office's own products, plain e-mail text and XML.
inline constexpr std::array<std::string_view, 7> kSourceFormats = {"Unspecified",
                                                                   "ZebdalQuestionnaire",
                                                                   "ZebdalElectronicForm",
                                                                   "ZebdalDataFile",
                                                                   "ZebdalExport",
                                                                   "MailText",
                                                                   "XML"};

}  // namespace sekuvo::skv
