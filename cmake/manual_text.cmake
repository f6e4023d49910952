# cmake -DGROFF=groff -DIN=page.1 -DOUT=page.txt -P manual_text.cmake: the
# manual page formatted as plain UTF-8 text (no overstriking, no escape
# sequences) with Windows line ends.
if(NOT GROFF)
  message(FATAL_ERROR "groff is needed to write the manual as text")
endif()
execute_process(
  COMMAND ${GROFF} -man -Tutf8 -P-cbou ${IN}
  OUTPUT_VARIABLE text
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff failed on ${IN}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
