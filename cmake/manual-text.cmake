# cmake -DGROFF=<groff> -DPAGE=<man page> -DOUT=<text file> -P manual-text.cmake
# The man page typeset as plain ASCII (no bold, underline or escape sequences), its
# lines ended with CR LF for Windows' text viewers.
execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u -P-o ${PAGE}
  OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff failed on ${PAGE}: ${status}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
