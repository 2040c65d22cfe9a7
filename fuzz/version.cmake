# The version block parser on arbitrary bytes.
sekuvo_fuzzer(version_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/VersionBlock_fuzz.cpp
              DEPS sekuvo_platform)
