# keyseq_sources(TARGET source...): adds the sources to TARGET, picking the
# body of each interface for the system built for by the name's suffix:
# NAME_win.cpp (and NAME_win_test.cpp, NAME_win.h) only for Windows,
# NAME_linux.cpp (and NAME_linux_test.cpp, NAME_linux.h) only for Linux,
# NAME_posix.cpp (and NAME_posix_test.cpp, NAME_posix.h) everywhere but
# Windows, any other name on all. So the Windows body of X.h is always
# X_win.cpp, beside X_posix.cpp or X_linux.cpp, and no list of files is
# kept per system.
function(keyseq_sources target)
  foreach(source IN LISTS ARGN)
    if(source MATCHES "_win(_test)?\\.(cpp|h)$")
      if(NOT WIN32)
        continue()
      endif()
    elseif(source MATCHES "_linux(_test)?\\.(cpp|h)$")
      if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        continue()
      endif()
    elseif(source MATCHES "_posix(_test)?\\.(cpp|h)$")
      if(WIN32)
        continue()
      endif()
    endif()
    target_sources(${target} PRIVATE ${source})
  endforeach()
endfunction()
