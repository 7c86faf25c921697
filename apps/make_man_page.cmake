# Writes kestro-host's manual page with help2man: the top-level --help, then every command's
# own --help under COMMANDS, then ENVIRONMENT, EXIT STATUS and EXAMPLES from the sections of those
# names in REFERENCE (docs/command-line.md), so the page and the reference say the same.
# Run as: cmake -DHOST=.. -DHELP2MAN=.. -DOUT=.. -DWORK=.. -DREFERENCE=.. -P this.
# HOST is a list: the program, or an emulator with its arguments and then the program.
cmake_policy(SET CMP0007 NEW)
list(REMOVE_ITEM HOST "")
execute_process(COMMAND ${HOST} --help OUTPUT_VARIABLE top RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${HOST} --help failed")
endif()
list(JOIN HOST " " host_command)
string(REGEX MATCH "Subcommands:\n(([ \t]+[a-z]+[^\n]*\n)+)" _ "${top}")
string(REGEX MATCHALL "\n[ \t]+[a-z]+" names "\n${CMAKE_MATCH_1}")
set(include "[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  execute_process(COMMAND ${HOST} ${name} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HOST} ${name} --help failed")
  endif()
  # Shown as it prints: backslashes escaped, no line taken for a roff request.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND include ".SS ${name}\n.nf\n${help}.fi\n")
endforeach()

# A reference section's "`term`" / ": text" pairs become roff tagged paragraphs.
file(READ ${REFERENCE} reference)
foreach(section "Environment" "Exit status" "Examples")
  string(FIND "${reference}" "\n## ${section}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${REFERENCE} has no section ${section}")
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${reference}" ${start} -1 body)
  string(REGEX REPLACE "^## [^\n]*\n" "" body "${body}")
  string(FIND "${body}" "\n## " end)
  string(SUBSTRING "${body}" 0 ${end} body)
  string(REPLACE "\\" "\\e" body "${body}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" body "${body}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" body "${body}")
  string(REGEX REPLACE "(^|\n)`([^`\n]*)`\n: " "\\1.TP\n\\2\n" body "${body}")
  string(REGEX REPLACE "\n  +" "\n" body "${body}")
  string(REPLACE "`" "" body "${body}")
  string(TOUPPER "${section}" name)
  string(APPEND include "[${name}]\n${body}\n")
endforeach()
file(WRITE ${WORK}/kestro-host.h2m "${include}")
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
                        --name=desktop\ host\ of\ the\ Kestro\ AR\ module
                        --include=${WORK}/kestro-host.h2m --output=${OUT} ${host_command}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed")
endif()
