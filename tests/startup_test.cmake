# What a player sees when the engine cannot start a game: no game in the folder, no display,
# and a time limit that holds over a game that restarts itself. Called by CTest with KESTROVAN
# and WORK_DIR.
file(REMOVE_RECURSE "${WORK_DIR}")
set(ENV{KESTROVAN_LOCK_DIR} "${WORK_DIR}/lock")
set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/config")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")
file(MAKE_DIRECTORY "${WORK_DIR}/empty" "${WORK_DIR}/restarts")
file(WRITE "${WORK_DIR}/empty/notes.txt" "not a script\n")
file(WRITE "${WORK_DIR}/restarts/0.txt" "*define\ngame\n*start\nreset\n")

function(expect_status expected)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT status STREQUAL expected)
    message(FATAL_ERROR "expected status ${expected}, got ${status} from: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_err "${err}" PARENT_SCOPE)
endfunction()

# No game: one English line naming the folder and the script file names, nothing from the
# script reader.
expect_status(2 "${KESTROVAN}" --headless "${WORK_DIR}/empty")
if(NOT last_err MATCHES "^kestrovan: no game was found in [^\n]*/empty: [^\n]*0\\.txt[^\n]*kvscript\\.dat[^\n]*\n$")
  message(FATAL_ERROR "not the no-game line: ${last_err}")
endif()

# No display: the windowed start ends at once with status 1 and says what to do, before any
# library speaks.
expect_status(1 ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
              "${KESTROVAN}" "${WORK_DIR}/restarts")
if(NOT last_err MATCHES "^kestrovan: cannot open a window: no display was found[^\n]*--headless")
  message(FATAL_ERROR "not the no-display line: ${last_err}")
endif()
# A display that SDL cannot open says the same.
expect_status(1 ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=no-such-driver
              "${KESTROVAN}" "${WORK_DIR}/restarts")
if(NOT last_err MATCHES "^kestrovan: cannot open a window: no display was found[^\n]*--headless")
  message(FATAL_ERROR "not the no-display line: ${last_err}")
endif()

# The time limit bounds the whole run, across restarts.
expect_status(3 "${KESTROVAN}" --headless --timeout 1000 --events "${WORK_DIR}/restarts.jsonl" "${WORK_DIR}/restarts")
if(NOT last_err MATCHES "time limit reached at 0\\.txt line:4")
  message(FATAL_ERROR "the time limit did not say where: ${last_err}")
endif()
