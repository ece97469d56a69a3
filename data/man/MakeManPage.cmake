# Makes a program's manual page from its own help with help2man and
# compresses it as Debian wants (gzip -9n, no name or time stamp inside):
#   cmake -DHELP2MAN=... -DPROGRAM=... -DSUMMARY=... -DHELP_OPTION=...
#         -DINCLUDE=... -DOUTPUT=<page>.1.gz -P MakeManPage.cmake
# The help's "Commands:" and "Exit status:" headings become sections of
# their own (help2man makes them sub-sections of OPTIONS).
# SOURCE_DATE_EPOCH, when set, dates the page (the release date).
get_filename_component(_dir "${OUTPUT}" DIRECTORY)
get_filename_component(_page "${OUTPUT}" NAME_WLE)
set(_roff "${_dir}/${_page}")
execute_process(
  COMMAND "${HELP2MAN}" --no-info "--help-option=${HELP_OPTION}"
          "--name=${SUMMARY}" "--include=${INCLUDE}" "--output=${_roff}" "${PROGRAM}"
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PROGRAM}")
endif()
file(READ "${_roff}" _text)
string(REPLACE ".SS \"Commands:\"" ".SH COMMANDS" _text "${_text}")
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" _text "${_text}")
file(WRITE "${_roff}" "${_text}")
execute_process(COMMAND gzip -9nf "${_roff}" RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${_roff}")
endif()
file(RENAME "${_roff}.gz" "${OUTPUT}")
