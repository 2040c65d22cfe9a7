# The desktop's Simple MAPI library: its desktop-entry reader with the Exec field codes, and
# the mail programs' command lines, built and read back under each program's own rules.
sekuvo_fuzzer(desktopentry_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopEntry_fuzz.cpp
              DEPS sekuvo_desktop_core)
sekuvo_fuzzer(clientcommands_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClientCommands_fuzz.cpp
              DEPS sekuvo_desktop_core)
