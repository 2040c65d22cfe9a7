# The language-module reader (the string-table format) on arbitrary bytes.
sekuvo_fuzzer(language_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/LanguageModule_fuzz.cpp
              DEPS sekuvo_formats)
