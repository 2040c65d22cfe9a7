# The command-line parser on arbitrary text.
sekuvo_fuzzer(commandline_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandLine_fuzz.cpp
              DEPS sekuvo_comdline)
