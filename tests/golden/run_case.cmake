# Runs the program in an empty folder holding only a case's files and compares what it leaves
# byte for byte: test.res, standard output, standard error (always empty) and the exit status.
#
#   cmake -DPROGRAM=... [-DEMULATOR=...] -DCASE=<case folder> -DWORK=<scratch folder>
#         -P run_case.cmake
#
# EMULATOR, a list, runs a program built for another system (Wine, qemu-user).
#
# A case folder holds test.dat (absent: the picture is missing), optionally before.res (a
# test.res already there), expected.res (absent: no test.res may be left), expected.out and
# expected.status (absent: nothing printed, status 0).

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(EXISTS "${CASE}/test.dat")
  file(COPY_FILE "${CASE}/test.dat" "${WORK}/test.dat")
endif()
if(EXISTS "${CASE}/before.res")
  file(COPY_FILE "${CASE}/before.res" "${WORK}/test.res")
endif()

execute_process(COMMAND ${EMULATOR} "${PROGRAM}"
  WORKING_DIRECTORY "${WORK}"
  INPUT_FILE /dev/null
  OUTPUT_FILE "${WORK}/stdout"
  ERROR_FILE "${WORK}/stderr"
  RESULT_VARIABLE status)

set(failures "")

function(expect_same_bytes what expected actual)
  file(READ "${expected}" want HEX)
  file(READ "${actual}" got HEX)
  if(NOT want STREQUAL got)
    set(failures "${failures}\n  ${what}: expected ${want}, got ${got}" PARENT_SCOPE)
  endif()
endfunction()

set(wantStatus 0)
if(EXISTS "${CASE}/expected.status")
  file(STRINGS "${CASE}/expected.status" wantStatus LIMIT_COUNT 1)
endif()
if(NOT status STREQUAL wantStatus)
  set(failures "${failures}\n  exit status: expected ${wantStatus}, got ${status}")
endif()

if(EXISTS "${CASE}/expected.out")
  expect_same_bytes("standard output" "${CASE}/expected.out" "${WORK}/stdout")
else()
  file(SIZE "${WORK}/stdout" outSize)
  if(NOT outSize EQUAL 0)
    file(READ "${WORK}/stdout" out)
    set(failures "${failures}\n  standard output: expected nothing, got '${out}'")
  endif()
endif()

file(SIZE "${WORK}/stderr" errSize)
if(NOT errSize EQUAL 0)
  file(READ "${WORK}/stderr" err)
  set(failures "${failures}\n  standard error: expected nothing, got '${err}'")
endif()

if(EXISTS "${CASE}/expected.res")
  if(EXISTS "${WORK}/test.res")
    expect_same_bytes("test.res" "${CASE}/expected.res" "${WORK}/test.res")
  else()
    set(failures "${failures}\n  test.res: missing")
  endif()
elseif(EXISTS "${WORK}/test.res")
  set(failures "${failures}\n  test.res: should not exist")
endif()

if(failures)
  message(FATAL_ERROR "case ${CASE}:${failures}")
endif()
file(REMOVE_RECURSE "${WORK}")
