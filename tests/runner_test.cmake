# Runs the kestrovan executable headless on small game folders and checks exit statuses,
# the transcript and the screenshot, and reads the bundled demo game to its end. Called by CTest
# with KESTROVAN, DEMO_DIR and WORK_DIR.
file(REMOVE_RECURSE "${WORK_DIR}")
# A lock folder of its own: a copy of the engine the player has open does not refuse these runs.
set(ENV{KESTROVAN_LOCK_DIR} "${WORK_DIR}/lock")
# No profile of the player's, and the writable area inside the work folder.
set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/config")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")
file(MAKE_DIRECTORY "${WORK_DIR}/ok" "${WORK_DIR}/error" "${WORK_DIR}/wait")
file(WRITE "${WORK_DIR}/ok/0.txt" "*define\ncaption \"runner\"\ngame\n*start\nend\n")
file(WRITE "${WORK_DIR}/error/0.txt" "*define\ngame\n*start\nbogus\n")
file(WRITE "${WORK_DIR}/wait/0.txt" "*define\ngame\n*start\n1st line@\n2nd line\\\nend\n")

function(expect_status expected)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT status EQUAL expected)
    message(FATAL_ERROR "expected status ${expected}, got ${status} from: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_err "${err}" PARENT_SCOPE)
endfunction()

expect_status(0 "${KESTROVAN}" --headless --events "${WORK_DIR}/ok.jsonl" --screenshot "${WORK_DIR}/ok.png" "${WORK_DIR}/ok")
file(READ "${WORK_DIR}/ok.jsonl" transcript)
if(NOT transcript MATCHES "\"event\":\"title\",\"t\":[0-9]+,\"title\":\"runner\"")
  message(FATAL_ERROR "no title event in: ${transcript}")
endif()
if(NOT transcript MATCHES "\"event\":\"exit\",\"t\":[0-9]+,\"code\":0")
  message(FATAL_ERROR "no exit event in: ${transcript}")
endif()
file(READ "${WORK_DIR}/ok.png" png LIMIT 8 HEX)
if(NOT png STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "the screenshot is not a PNG file")
endif()

expect_status(1 "${KESTROVAN}" --headless "${WORK_DIR}/error")
if(NOT last_err MATCHES "0.txt line:4")
  message(FATAL_ERROR "the script error did not say where: ${last_err}")
endif()

expect_status(3 "${KESTROVAN}" --headless "${WORK_DIR}/wait")
if(NOT last_err MATCHES "click wait at 0.txt line:")
  message(FATAL_ERROR "the stall did not say where: ${last_err}")
endif()
# Each comes once its line is shown: a click while the text is still appearing only hurries it.
file(WRITE "${WORK_DIR}/input.txt" "# two clicks read the game to its end
wait 1000
click 10 10
wait 1000
key enter
")
expect_status(0 "${KESTROVAN}" --headless --input "${WORK_DIR}/input.txt" "${WORK_DIR}/wait")
expect_status(0 "${KESTROVAN}" --headless --auto --screenshot "${WORK_DIR}/demo.bmp" "${WORK_DIR}/wait")
file(READ "${WORK_DIR}/demo.bmp" bmp LIMIT 2)
if(NOT bmp STREQUAL "BM")
  message(FATAL_ERROR "the screenshot is not a BMP file")
endif()
expect_status(3 "${KESTROVAN}" --headless --timeout 1000 "${WORK_DIR}/wait")

# Answers never drift: a Yes/No box answered "ok" ends the run and says which box and line.
file(MAKE_DIRECTORY "${WORK_DIR}/boxes")
file(WRITE "${WORK_DIR}/boxes/0.txt" "*define\ngame\n*start\nmesbox \"m\",\"first\"\nyesnobox %0,\"q\",\"second\"\nend\n")
file(WRITE "${WORK_DIR}/boxes-ok.txt" "answer ok\nanswer no\n")
expect_status(0 "${KESTROVAN}" --headless --input "${WORK_DIR}/boxes-ok.txt" "${WORK_DIR}/boxes")
file(WRITE "${WORK_DIR}/boxes-bad.txt" "# the Yes/No box cannot take ok\nanswer ok\n")
file(WRITE "${WORK_DIR}/boxes/0.txt" "*define\ngame\n*start\nyesnobox %0,\"q\",\"second\"\nend\n")
expect_status(3 "${KESTROVAN}" --headless --input "${WORK_DIR}/boxes-bad.txt" "${WORK_DIR}/boxes")
if(NOT last_err MATCHES "Yes/No box \"second\" cannot take answer on input line 2 \"ok\"")
  message(FATAL_ERROR "the rejected answer was not named: ${last_err}")
endif()

# A day-long wait on the virtual clock returns at once.
file(MAKE_DIRECTORY "${WORK_DIR}/long")
file(WRITE "${WORK_DIR}/long/0.txt" "*define\ngame\n*start\nwait 90000000\nend\n")
string(TIMESTAMP before "%s")
expect_status(0 "${KESTROVAN}" --headless "${WORK_DIR}/long")
string(TIMESTAMP after "%s")
math(EXPR took "${after} - ${before}")
if(took GREATER 2)
  message(FATAL_ERROR "wait 90000000 took ${took} s")
endif()

# Stop signals end a running game at once with 128 + the signal's number, as `end` would.
file(MAKE_DIRECTORY "${WORK_DIR}/busy")
file(WRITE "${WORK_DIR}/busy/0.txt" "*define\ngame\n*start\n*loop\ngoto *loop\n")
foreach(pair "TERM;143" "INT;130" "HUP;129")
  list(GET pair 0 name)
  list(GET pair 1 expected)
  # Lines, not ";": a ";" would split the CMake argument. The signal goes once the transcript
  # file exists (the handlers are in place before it is made), so a slow start under load does
  # not meet the signal's default action.
  file(REMOVE "${WORK_DIR}/busy-${name}.jsonl")
  expect_status(${expected} sh -c "env --default-signal=INT \"$0\" --headless --events \"$1\" \"$2\" & pid=$!\ni=0\nwhile [ ! -e \"$1\" ] && [ $i -lt 600 ]\ndo sleep 0.1\ni=$((i + 1))\ndone\nsleep 0.5\nkill -${name} $pid\nwait $pid"
                "${KESTROVAN}" "${WORK_DIR}/busy-${name}.jsonl" "${WORK_DIR}/busy")
  file(READ "${WORK_DIR}/busy-${name}.jsonl" transcript)
  if(NOT transcript MATCHES "\"event\":\"exit\",\"t\":[0-9]+,\"code\":${expected}")
    message(FATAL_ERROR "SIG${name}: no exit event with code ${expected} in: ${transcript}")
  endif()
endforeach()

expect_status(2 "${KESTROVAN}" --headless --timeout abc "${WORK_DIR}/ok")
expect_status(2 "${KESTROVAN}" --no-such-option)
expect_status(2 "${KESTROVAN}" --headless "${WORK_DIR}/missing-folder")
file(WRITE "${WORK_DIR}/bad-input.txt" "click 1\n")
expect_status(2 "${KESTROVAN}" --headless --input "${WORK_DIR}/bad-input.txt" "${WORK_DIR}/ok")
expect_status(0 "${KESTROVAN}" --version)
expect_status(0 "${KESTROVAN}" --help)

# The demo's two plug-ins (rain.so, ppm.so) are native code of its folder: refused headless
# unless --allow-plugins is given, each decision once in the transcript. Without its picture
# plug-in the demo stops at the room's PPM picture ("ロード失敗!", status 1).
file(COPY "${DEMO_DIR}/" DESTINATION "${WORK_DIR}/demo-refused")
expect_status(1 "${KESTROVAN}" --headless --auto --timeout 60000 --events "${WORK_DIR}/demo-refused.jsonl"
              "${WORK_DIR}/demo-refused")
file(READ "${WORK_DIR}/demo-refused.jsonl" transcript)
string(REGEX MATCHALL "\"event\":\"plugin\"[^\n]*" plugin_events "${transcript}")
list(TRANSFORM plugin_events REPLACE "\"t\":[0-9]+," "")
if(NOT plugin_events STREQUAL "\"event\":\"plugin\",\"file\":\"rain.so\",\"allowed\":false};\"event\":\"plugin\",\"file\":\"ppm.so\",\"allowed\":false}")
  message(FATAL_ERROR "the demo's plug-ins were not refused once each: ${plugin_events}")
endif()

# The demo game, read along to its end: every page shown, and a picture on the last frame.
expect_status(0 "${KESTROVAN}" --headless --auto --allow-plugins --timeout 600000 --events "${WORK_DIR}/demo.jsonl"
              --screenshot "${WORK_DIR}/demo-end.bmp" --audio "${WORK_DIR}/demo.wav" "${DEMO_DIR}")
file(READ "${WORK_DIR}/demo.jsonl" transcript)
string(REGEX MATCHALL "\"event\":\"plugin\"[^\n]*" plugin_events "${transcript}")
list(TRANSFORM plugin_events REPLACE "\"t\":[0-9]+," "")
if(NOT plugin_events STREQUAL "\"event\":\"plugin\",\"file\":\"rain.so\",\"allowed\":true};\"event\":\"plugin\",\"file\":\"ppm.so\",\"allowed\":true}")
  message(FATAL_ERROR "the demo's plug-ins were not allowed once each: ${plugin_events}")
endif()
if(NOT transcript MATCHES "Thank")
  message(FATAL_ERROR "the demo did not reach its last page: ${transcript}")
endif()
# Its music and voice are in the capture: a WAVE file of 44.1 kHz 16-bit stereo, not silent.
if(NOT transcript MATCHES "\"event\":\"music\",\"t\":[0-9]+,\"action\":\"play\"")
  message(FATAL_ERROR "the demo played no music: ${transcript}")
endif()
file(READ "${WORK_DIR}/demo.wav" wav_head LIMIT 44 HEX)
if(NOT wav_head MATCHES "^52494646........57415645666d7420100000000100020044ac000010b1020004001000")
  message(FATAL_ERROR "the audio capture is not 44.1 kHz 16-bit stereo WAVE: ${wav_head}")
endif()
file(READ "${WORK_DIR}/demo.wav" wav_body OFFSET 441044 LIMIT 4096 HEX)
if(wav_body MATCHES "^0+$")
  message(FATAL_ERROR "the audio capture is silent where the music plays")
endif()
# The demo's right-click menu saves, loads and resets (on a copy: saving writes into the folder);
# after the input, reading along takes the game from the title to its end.
file(COPY "${DEMO_DIR}/" DESTINATION "${WORK_DIR}/demo-menu")
expect_status(0 "${KESTROVAN}" --headless --auto --allow-plugins --timeout 600000 --input "${MENU_INPUT}"
              --events "${WORK_DIR}/demo-menu.jsonl" "${WORK_DIR}/demo-menu")
file(READ "${WORK_DIR}/demo-menu.jsonl" transcript)
string(REGEX MATCHALL "\"event\":\"(save|load|buttons|exit)\"[^\n]*" menu_events "${transcript}")
list(TRANSFORM menu_events REPLACE "\"t\":[0-9]+," "")
list(TRANSFORM menu_events REPLACE ",\"buttons\":.*" "")
set(expected_events [["event":"buttons"]] [["event":"save","slot":1,"file":"save1.dat"}]] [["event":"load","slot":1}]]
                    [["event":"buttons"]] [["event":"exit","code":0}]])
if(NOT menu_events STREQUAL expected_events)
  message(FATAL_ERROR "the demo's menu did not save, load and reset: ${menu_events}")
endif()
string(FIND "${transcript}" [["event":"load"]] load_at)
string(SUBSTRING "${transcript}" ${load_at} 400 after_load)
if(NOT after_load MATCHES "\"text\":\"「ようこそ")
  message(FATAL_ERROR "loading slot 1 did not go back to the first page: ${after_load}")
endif()

expect_status(2 "${KESTROVAN}" --headless --audio "${WORK_DIR}/no-such-folder/x.wav" "${WORK_DIR}/ok")

# A folder whose script, a command and the save folder have other names runs with its profile;
# a bad profile stops the start with the file and line, before any script runs.
file(MAKE_DIRECTORY "${WORK_DIR}/profiled")
file(WRITE "${WORK_DIR}/profiled/story.txt" "*define\nsetcaption \"profiled\"\ngame\n*start\nsavegame 1\nend\n")
file(WRITE "${WORK_DIR}/profiled/Kestrovan.toml" "[names]\nscripts = [ { file = \"story.txt\", form = \"plain\" } ]\n"
                                                "[play]\nsave_folder = \"profiled-saves\"\n")
file(WRITE "${WORK_DIR}/aliases.toml" "[names]\ncommands = { \"setcaption\" = \"caption\" }\n")
expect_status(0 "${KESTROVAN}" --headless --profile "${WORK_DIR}/aliases.toml" --events "${WORK_DIR}/profiled.jsonl"
              "${WORK_DIR}/profiled")
file(READ "${WORK_DIR}/profiled.jsonl" transcript)
if(NOT transcript MATCHES "\"title\":\"profiled\"}\n{\"event\":\"profile\",\"t\":[0-9]+,\"files\":\\[\"[^\"]*aliases.toml\",\"[^\"]*Kestrovan.toml\"\\]")
  message(FATAL_ERROR "no profile event right after the title: ${transcript}")
endif()
if(NOT EXISTS "${WORK_DIR}/data/kestrovan/profiled-saves/save1.dat" OR EXISTS "${WORK_DIR}/profiled/save1.dat")
  message(FATAL_ERROR "the save did not go to the profile's save folder")
endif()
file(WRITE "${WORK_DIR}/config/kestrovan/profile.toml" "[play]\n\nlenient = 1\n")
expect_status(2 "${KESTROVAN}" --headless --events "${WORK_DIR}/bad-profile.jsonl" "${WORK_DIR}/ok")
if(NOT last_err MATCHES "profile.toml:3: play.lenient: expected true or false, found an integer")
  message(FATAL_ERROR "the bad profile was not reported with its line: ${last_err}")
endif()
file(REMOVE "${WORK_DIR}/config/kestrovan/profile.toml")
