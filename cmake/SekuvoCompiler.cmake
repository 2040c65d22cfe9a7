# Warnings, hardening and the sanitizer and fuzzer configurations, for every target.

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Wunused -Woverloaded-virtual -Wconversion
                    -Wformat=2 -Wimplicit-fallthrough)
if(SEKUVO_WERROR)
  add_compile_options(-Werror)
endif()

# Hardening for release builds: stack protector, fortified libc calls, full RELRO, PIE.
if(NOT SEKUVO_SANITIZE AND NOT SEKUVO_FUZZ)
  add_compile_options(-fstack-protector-strong $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  if(WIN32)
    # MinGW keeps the stack protector's and the fortified calls' run time in libssp, which the
    # link takes only when told. RELRO is an ELF feature; a PE file gets address-space layout
    # randomisation (with high entropy where the address space is 64-bit) and a non-executable
    # stack and heap instead.
    add_link_options(-fstack-protector-strong -Wl,--dynamicbase,--nxcompat)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      add_link_options(-Wl,--high-entropy-va)
    endif()
  else()
    add_link_options(-Wl,-z,relro,-z,now)
  endif()
endif()

# The Windows program needs nothing but the system's own DLLs: the MinGW run time (libgcc,
# libstdc++, winpthread) and libgcrypt with libgpg-error are linked statically.
if(WIN32)
  add_link_options(-static)
endif()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

if(SEKUVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(SEKUVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzzer configuration needs clang (CXX=clang++)")
  endif()
  if(SEKUVO_FUZZ_SANITIZE)
    # -O1, as fuzzing is usually done: several times the executions of an unoptimised build,
    # and the stack traces still name every line.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -O1)
    add_link_options(-fsanitize=address,undefined)
  else()
    # The fast flavour: coverage instrumentation only, optimised. It finds crashes, broken
    # promises of a target, time-outs and memory exhaustion at several times the speed; what it
    # adds to a corpus is run again under the sanitizers when the corpus is merged.
    add_compile_options(-fsanitize=fuzzer-no-link -fno-omit-frame-pointer -O2)
    # Links the instrumentation's run time into the build's tools, which have no sanitizer's.
    add_link_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
