# The forbidden-symbols header: each C library call it names fails to compile in core code, and a
# source that calls none of them (but includes the usual standard headers) compiles.
# Run with -DCXX=compiler -DHEADER=forbidden_symbols.h -DWORK_DIR=folder.
file(MAKE_DIRECTORY ${WORK_DIR})
set(prelude "#include <algorithm>\n#include <chrono>\n#include <cstdio>\n#include <cstdlib>\n#include <ctime>\n#include <filesystem>\n#include <functional>\n#include <random>\n#include <string>\n#include <thread>\n")

function(compile name body expect_ok expect_text)
  file(WRITE ${WORK_DIR}/${name}.cpp "${prelude}int main() { ${body} return 0; }\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -include ${HEADER} ${WORK_DIR}/${name}.cpp
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: a source without forbidden calls did not compile:\n${out}")
  endif()
  if(NOT expect_ok)
    if(rc EQUAL 0)
      message(FATAL_ERROR "${name}: compiled although it calls a forbidden function")
    endif()
    string(FIND "${out}" "${expect_text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: the error does not name the forbidden call (${expect_text}):\n${out}")
    endif()
  endif()
endfunction()

compile(clean "std::string time = \"t\"; auto now = std::chrono::steady_clock::now(); (void)now; (void)time;" TRUE "")
compile(fopen "FILE* f = std::fopen(\"x\", \"rb\"); (void)f;" FALSE kv_forbidden_symbol_fopen)
compile(rand "int r = rand(); (void)r;" FALSE kv_forbidden_symbol_rand)
compile(time "long t = static_cast<long>(std::time(nullptr)); (void)t;" FALSE kv_forbidden_symbol_time)
compile(getenv "const char* h = std::getenv(\"HOME\"); (void)h;" FALSE kv_forbidden_symbol_getenv)
compile(exit "std::exit(0);" FALSE kv_forbidden_symbol_exit)
