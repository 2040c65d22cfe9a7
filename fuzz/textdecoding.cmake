# The text decoders of ini and hive files on their own: byte-order marks, UTF-8, UTF-16 of
# either order and code page 1252, and the text values a hive holds in hex.
sekuvo_fuzzer(textdecoding_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextDecoding_fuzz.cpp
              DEPS sekuvo_os)
