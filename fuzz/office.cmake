# sekuvo-office's readers of outside input: the secured-message reader and the private key
# file reader (PEM, DER, PKCS#8, PKCS#1) on arbitrary bytes.
if(SEKUVO_BUILD_OFFICE)
  sekuvo_fuzzer(securedmessage_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecuredMessage_fuzz.cpp
                DEPS sekuvo_office)
  # The streaming reader in pieces (meant for -max_len=4194304), and the mail-store scan.
  sekuvo_fuzzer(securedstream_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/SecuredStream_fuzz.cpp
                DEPS sekuvo_office)
  sekuvo_fuzzer(mailscan_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/MailScan_fuzz.cpp
                DEPS sekuvo_office)
  sekuvo_fuzzer(officekeyfile_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/OfficeKeyFile_fuzz.cpp
                DEPS sekuvo_office)
endif()
