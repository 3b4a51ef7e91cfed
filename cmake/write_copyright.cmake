# Writes the package's copyright file: TEMPLATE with the licence texts of the
# project and of the embedded fonts set in as Debian copyright paragraphs
# (every line indented by one space, an empty line written " .").
#   cmake -DTEMPLATE=... -DOUTPUT=... -DBINARY=... -DMIT=... -DOFL=... -DAPACHE=... -P write_copyright.cmake
foreach(var TEMPLATE OUTPUT BINARY MIT OFL APACHE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "write_copyright.cmake: ${var} is not set")
  endif()
endforeach()

function(license_paragraph path out_var)
  file(READ "${path}" text)
  string(REPLACE "\r" "" text "${text}")
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  string(REGEX REPLACE "^\n+" "" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  # Empty lines are now a lone space; a run of them needs more than one pass.
  set(previous "")
  while(NOT previous STREQUAL text)
    set(previous "${text}")
    string(REPLACE "\n \n" "\n .\n" text "${text}")
  endwhile()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

license_paragraph("${MIT}" VYN_LICENSE_MIT)
license_paragraph("${OFL}" VYN_LICENSE_OFL)
license_paragraph("${APACHE}" VYN_LICENSE_APACHE)
set(VYN_BINARY "${BINARY}")
file(READ "${TEMPLATE}" template)
string(CONFIGURE "${template}" content @ONLY)
file(WRITE "${OUTPUT}" "${content}")
