# Runs the kestrovan executable headless on small game folders and checks exit statuses,
# the transcript and the screenshot, and reads the bundled demo game to its end. Called by CTest
# with KESTROVAN, DEMO_DIR and WORK_DIR.
file(REMOVE_RECURSE "${WORK_DIR}")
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

expect_status(2 "${KESTROVAN}" --headless --timeout abc "${WORK_DIR}/ok")
expect_status(2 "${KESTROVAN}" --no-such-option)
expect_status(2 "${KESTROVAN}" --headless "${WORK_DIR}/missing-folder")
file(WRITE "${WORK_DIR}/bad-input.txt" "click 1\n")
expect_status(2 "${KESTROVAN}" --headless --input "${WORK_DIR}/bad-input.txt" "${WORK_DIR}/ok")
expect_status(0 "${KESTROVAN}" --version)
expect_status(0 "${KESTROVAN}" --help)

# The demo game, read along to its end: every page shown, and a picture on the last frame.
expect_status(0 "${KESTROVAN}" --headless --auto --timeout 600000 --events "${WORK_DIR}/demo.jsonl"
              --screenshot "${WORK_DIR}/demo-end.bmp" --audio "${WORK_DIR}/demo.wav" "${DEMO_DIR}")
file(READ "${WORK_DIR}/demo.jsonl" transcript)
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
expect_status(2 "${KESTROVAN}" --headless --audio "${WORK_DIR}/no-such-folder/x.wav" "${WORK_DIR}/ok")
