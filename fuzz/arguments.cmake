# The joining of a POSIX argument vector into the command line the parser reads.
sekuvo_fuzzer(arguments_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/Arguments_fuzz.cpp
              DEPS sekuvo_task)
