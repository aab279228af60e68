# Debian's build flags for a tree whose program is packaged: what dpkg-buildflags gives with every
# hardening feature on (fortified functions, the stack protector, format checks, a read-only
# relocation table bound at start-up), for every target of the tree. The build type still chooses
# the optimisation and the debug information (-O and -g are left out); the C preprocessor's flags
# go to both languages, as Debian's own build helpers pass them.
find_program(KESTREL_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags REQUIRED)

function(kestrel_dpkg_flags out kind)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${KESTREL_DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${result})")
  endif()
  separate_arguments(value UNIX_COMMAND "${value}")
  list(FILTER value EXCLUDE REGEX "^-(g.*|O.*)$")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

kestrel_dpkg_flags(kestrel_cppflags CPPFLAGS)
kestrel_dpkg_flags(kestrel_cflags CFLAGS)
kestrel_dpkg_flags(kestrel_cxxflags CXXFLAGS)
kestrel_dpkg_flags(kestrel_ldflags LDFLAGS)
add_compile_options(${kestrel_cppflags})
foreach(flag IN LISTS kestrel_cflags)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
foreach(flag IN LISTS kestrel_cxxflags)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
add_link_options(${kestrel_ldflags})
list(JOIN kestrel_cppflags " " cppflags_text)
list(JOIN kestrel_cxxflags " " cxxflags_text)
list(JOIN kestrel_ldflags " " ldflags_text)
message(STATUS "Debian's build flags: ${cppflags_text} ${cxxflags_text} ${ldflags_text}")
