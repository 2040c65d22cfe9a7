# The ini-file reader and writer on arbitrary bytes.
sekuvo_fuzzer(inifile_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/IniFile_fuzz.cpp DEPS sekuvo_rtl)
