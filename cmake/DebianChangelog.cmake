# cmake -DNEWS=... -DVERSION=... -DMAINTAINER=... -DGZIP=... -DOUTPUT=... -P DebianChangelog.cmake
# NEWS in Debian's changelog format, gzipped as Debian wants it (-9n: no name,
# no time stamp, so the package is the same byte for byte on every build).
# NEWS holds a heading line per version, newest first, "dvpack VERSION
# (YYYY-MM-DD)", and under it the changes as "  * " items, already in the
# changelog's own indentation.

# Day of the week of a date, Sunday 0, by Sakamoto's method.
function(day_of_week year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(${out} ${weekday} PARENT_SCOPE)
endfunction()

# The RFC 5322 date of an ISO date, at midnight UTC.
function(rfc_date year month day out)
  string(REGEX REPLACE "^0" "" month "${month}")
  string(REGEX REPLACE "^0" "" day "${day}")
  day_of_week(${year} ${month} ${day} weekday)
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} day_name)
  math(EXPR index "${month} - 1")
  list(GET months ${index} month_name)
  if(day LESS 10)
    set(day "0${day}")
  endif()
  set(${out} "${day_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

set(heading "^dvpack ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
# Lines as a list: a semicolon of the text kept aside, as CMake splits lists there.
file(READ "${NEWS}" text)
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(changelog "")
set(trailer "")
set(newest "")
foreach(line IN LISTS lines)
  if(line MATCHES "${heading}")
    if(newest STREQUAL "")
      set(newest ${CMAKE_MATCH_1})
    endif()
    rfc_date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} date)
    string(APPEND changelog "${trailer}dvpack (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
  elseif(line MATCHES "^  [* ] ")
    string(REPLACE "<semicolon>" ";" line "${line}")
    string(APPEND changelog "${line}\n")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "${NEWS}: neither a version's heading nor a change: ${line}")
  endif()
endforeach()
if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${NEWS} begins with version '${newest}', the project is ${VERSION}: tell its changes there first")
endif()
string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
string(APPEND changelog "${trailer}")

file(WRITE "${OUTPUT}.tmp" "${changelog}")
execute_process(COMMAND ${GZIP} -9n -c INPUT_FILE "${OUTPUT}.tmp" OUTPUT_FILE "${OUTPUT}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${OUTPUT}.tmp")
