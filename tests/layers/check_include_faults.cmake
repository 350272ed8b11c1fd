# SPDX-License-Identifier: MIT
# cmake -DZARVO_SOURCE_DIR=... -DWORK_DIR=... -P check_include_faults.cmake
# The include scan on a copy of the tree: it passes the tree as it is, and
# refuses each include below when that is put back into its file.
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/cmake)
file(COPY ${ZARVO_SOURCE_DIR}/src DESTINATION ${WORK_DIR})
file(COPY ${ZARVO_SOURCE_DIR}/cmake/ZarvoLayerTable.cmake DESTINATION ${WORK_DIR}/cmake)
set(scan ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

function(scan_copy result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -P ${scan}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

scan_copy(code out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the scan refuses the tree as it is:\n${out}")
endif()

# <file under src/>|<the include put back>
set(cases
  "core/clock.cc|\"../posix/unique_fd.h\""
  "format/register_record.h|\"terminal/terminal.h\""
  "main/main.cc|\"sysop/answers_command.h\""
  "answers/answer_reader.cc|\"sysop/answer_outputs.h\""
  "posix/files.cc|\"posix/local_screen.h\""
  "dropfile/host_drop_files.cc|\"dropfile/drop_file.h\""
  "main/door.cc|\"door.h\""
  "terminal/terminal.cc|\"./terminal/terminal.h\""
  "codec/telnet.cc|<format/script_line.h>"
)
set(faults "")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 include)
  set(path ${WORK_DIR}/src/${file})
  file(READ ${path} kept)
  file(WRITE ${path} "${kept}#include ${include}\n")
  scan_copy(code out)
  file(WRITE ${path} "${kept}")
  if(code EQUAL 0)
    string(APPEND faults "src/${file} including ${include} passes the scan\n")
  elseif(NOT out MATCHES "src/${file}: ")
    string(APPEND faults "src/${file} including ${include} is refused, but not by name:\n${out}\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
