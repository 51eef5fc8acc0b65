# lumitra_shared_library_name(<variable> <library file>):
# the name the dynamic loader knows a shared library by (its SONAME, e.g.
# "libpng16.so.16" for /usr/lib/.../libpng.so), for the libraries the
# program loads only when it first needs them (Libraries/Platform/SharedLibrary.h).
function(lumitra_shared_library_name variable file)
  get_filename_component(_real "${file}" REALPATH)
  find_program(LUMITRA_OBJDUMP NAMES objdump ${CMAKE_OBJDUMP})
  execute_process(COMMAND "${LUMITRA_OBJDUMP}" -p "${_real}" OUTPUT_VARIABLE _dump RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0 OR NOT _dump MATCHES "SONAME +([^\n ]+)")
    message(FATAL_ERROR "cannot read the library name of ${file}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
