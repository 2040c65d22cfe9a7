# The XML reader and the key loader on arbitrary bytes.
sekuvo_fuzzer(xmlreader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmlReader_fuzz.cpp
              DEPS sekuvo_pubkey)
sekuvo_fuzzer(keyloader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeyLoader_fuzz.cpp
              DEPS sekuvo_pubkey)
