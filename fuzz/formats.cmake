# The PE reader of the version resources of other files on arbitrary bytes.
sekuvo_fuzzer(peresource_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/PeResource_fuzz.cpp
              DEPS sekuvo_formats)
