# The Windows build's tests, run under Wine by CTest (the toolchain file names Wine as the
# emulator of the programs it builds).
#
# Every test program starts Wine once, in one prefix of the build's own, which the test
# "wine_prefix" makes first (wineboot takes seconds). The build machine's files are seen there
# below the drive Z:, so the paths the tests are built with carry that drive.
set(SEKUVO_TEST_HOST_ROOT "Z:")
set(SEKUVO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(SEKUVO_WINE_TEST_ENVIRONMENT
    "WINEPREFIX=${SEKUVO_WINE_PREFIX}" "WINEDEBUG=-all" "SEKUVO_HEADLESS=1"
    # No installer of Wine's .NET and HTML engines is offered in a prefix nobody sees, and no
    # menu entries or file types are made for the desktop (Wine's menu builder).
    "WINEDLLOVERRIDES=mscoree,mshtml=\;winemenubuilder.exe=d")
add_test(NAME wine_prefix
         COMMAND sh -c "rm -rf \"$0\" && mkdir -p \"$0\" && wineboot -i" ${SEKUVO_WINE_PREFIX})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix
                     ENVIRONMENT "${SEKUVO_WINE_TEST_ENVIRONMENT}")
# After the last test the prefix's Wine server is stopped, and waited for, and the prefix goes.
add_test(NAME wine_prefix_removed
         COMMAND sh -c "wineserver -k; wineserver -w; rm -rf \"$0\"" ${SEKUVO_WINE_PREFIX})
set_tests_properties(wine_prefix_removed PROPERTIES FIXTURES_CLEANUP wine_prefix
                     ENVIRONMENT "${SEKUVO_WINE_TEST_ENVIRONMENT}")

# The unit tests that need no POSIX system: the file formats, the os layer's portable part, the class library's
# stand-ins, the platform helpers and the forms' logic. Left out, by folder:
# - task, securedoc, pubkey, mail, app, ui/qt, office, package: their tests run in a POSIX test
#   home (hive files, XDG folders, POSIX temporary directory) or open secured files with the
#   OpenSSL receiver, which is not built for Windows; the Windows program's job is tested end to
#   end under Wine by the Linux build instead (tests/windows/WineRun_test.cpp);
# - tree: it reads the source tree, which is the same for every platform.
# And, in the folders that are built, the tests that need POSIX:
set(SEKUVO_TESTS_NEEDING_POSIX
    # POSIX files and the POSIX renderings of paths: modes, descriptors, links, fifos, advisory
    # locks, "/" as the only separator and root, names holding ":" or "|", the POSIX temporary
    # directory, /proc/self/exe as the program's file and its name without ".exe".
    os_FileHandles_test os_Files_test os_SafeOpen_test os_TempFiles_test os_Places_test
    os_Paths_test os_VersionResource_test os_ProcessInfo_test platform_SysPaths_test
    platform_SKVUtil_test platform_FVerInfo_test rtl_IniFiles_test
    # The hive files stand in for the registry only on POSIX.
    os_Registry_test formats_HiveFile_test platform_SKVReg_test rtl_Registry_test
    # POSIX errors and their strerror texts, the POSIX process: core dumps, signals, programs
    # of /bin started through posix_spawn.
    os_Errors_test os_Hardening_test os_Process_test
    # The POSIX environment: names compared with case, empty values, the time zone in $TZ.
    os_Environment_test os_Time_test
    # X11 windows of a private X server.
    os_Windows_test
    # Regular expressions that GoogleTest supports on POSIX only (its Windows build has the
    # simple kind, without character classes).
    platform_ProgramBanner_test platform_WinGUID_test
    # The main window's events run a task in the task tests' POSIX home.
    ui_FMainEvents_test)

add_subdirectory(support)
foreach(folder formats os rtl platform ui)
  add_subdirectory(${folder})
endforeach()
add_subdirectory(windows)
