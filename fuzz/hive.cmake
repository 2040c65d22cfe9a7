# The hive file reader and writer on arbitrary bytes.
sekuvo_fuzzer(hive_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/Hive_fuzz.cpp DEPS sekuvo_formats)
