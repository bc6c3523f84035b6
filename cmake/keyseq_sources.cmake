# keyseq_sources(TARGET source...): adds the sources to TARGET, picking the
# body of each interface for the system built for by the name's suffix:
# NAME_win.cpp (and NAME_win_test.cpp, NAME_win.h) only for Windows,
# NAME_posix.cpp (and NAME_posix_test.cpp, NAME_posix.h) everywhere else,
# any other name on both. So the Windows body of X.h is always X_win.cpp,
# beside X_posix.cpp, and no list of files is kept per system.
function(keyseq_sources target)
  foreach(source IN LISTS ARGN)
    if(source MATCHES "_win(_test)?\\.(cpp|h)$")
      if(NOT WIN32)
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
