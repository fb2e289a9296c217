# Reads one corpus game headless with --auto to its end, from a fresh copy of its folder, and
# compares the transcript with SOURCE/transcript.jsonl (or stores it there when the environment
# says KV_UPDATE_TRANSCRIPTS=1). Called by CTest with KESTROVAN, GAME, SOURCE and WORK_DIR.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/lock")
file(COPY "${GAME}/" DESTINATION "${WORK_DIR}/game")
set(ENV{KESTROVAN_LOCK_DIR} "${WORK_DIR}/lock")
# A player's own profile must not change how the stored transcripts read.
set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/config")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")
set(options "")
if(EXISTS "${SOURCE}/options.txt")
  file(READ "${SOURCE}/options.txt" text)
  separate_arguments(options UNIX_COMMAND "${text}")
endif()
set(actual "${WORK_DIR}/transcript.jsonl")
# The time limit turns a game that loops for ever into a failure rather than a hang.
execute_process(COMMAND "${KESTROVAN}" --headless --auto --timeout 3600000 ${options} --events "${actual}"
                        "${WORK_DIR}/game"
                RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 240)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the game did not run to its end (status ${status}):\n${err}")
endif()
set(expected "${SOURCE}/transcript.jsonl")
if("$ENV{KV_UPDATE_TRANSCRIPTS}" STREQUAL "1")
  file(COPY_FILE "${actual}" "${expected}")
  message(STATUS "stored ${expected}")
  return()
endif()
if(NOT EXISTS "${expected}")
  message(FATAL_ERROR "no stored transcript ${expected}; the run's is ${actual}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${expected}" "${actual}" RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u "${expected}" "${actual}" OUTPUT_VARIABLE changes)
  message(FATAL_ERROR "the transcript differs from the stored one (the run's is ${actual}):\n${changes}")
endif()
