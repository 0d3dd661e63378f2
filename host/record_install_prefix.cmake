# Run by `cmake --install` after the library is installed: compiles
# src/install_prefix.cpp with the prefix this installation goes to and
# replaces its object in the installed static library. The shared library
# finds its bridges from its own location and needs no such record.
# Given: OSTREVANE_CXX, OSTREVANE_AR, OSTREVANE_SOURCE_DIR, OSTREVANE_WORK_DIR.
if(CMAKE_INSTALL_PREFIX MATCHES "[\"\\\\]")
  message(FATAL_ERROR "cannot install into \"${CMAKE_INSTALL_PREFIX}\": the prefix may not contain quotes or backslashes")
endif()
set(archive "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/libostrevane.a")
# The member keeps the name CMake gave the object, so that `ar r` replaces it.
set(object "${OSTREVANE_WORK_DIR}/install_prefix.cpp.o")
file(MAKE_DIRECTORY "${OSTREVANE_WORK_DIR}")
execute_process(
  COMMAND "${OSTREVANE_CXX}" -std=c++20 -O2 -fPIC
          "-DOSTREVANE_INSTALL_PREFIX=\"${CMAKE_INSTALL_PREFIX}\""
          -c "${OSTREVANE_SOURCE_DIR}/src/install_prefix.cpp" -o "${object}"
  RESULT_VARIABLE compiled)
if(NOT compiled EQUAL 0)
  message(FATAL_ERROR "could not record the install prefix in ${archive}")
endif()
execute_process(COMMAND "${OSTREVANE_AR}" rs "${archive}" "${object}" RESULT_VARIABLE replaced)
if(NOT replaced EQUAL 0)
  message(FATAL_ERROR "could not record the install prefix in ${archive}")
endif()
