# keyseq_windows_resources(TARGET RC_FILE DESCRIPTION [ICON]): compiles
# RC_FILE (windres) into TARGET with what it includes, made in the build:
# version_info.rc (VERSIONINFO from the project's version), keyseq.manifest
# (for TARGET, with DESCRIPTION) and, with ICON, keyseq.ico, the desktop
# icon's PNGs from 16 to 256 pixels put together by icotool (icoutils).
function(keyseq_windows_resources target rc_file description)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(KEYSEQ_PROGRAM ${target})
  set(KEYSEQ_DESCRIPTION ${description})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version_info.rc.in
                 ${generated}/version_info.rc @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/keyseq.manifest.in
                 ${generated}/keyseq.manifest @ONLY)
  set(depends ${generated}/version_info.rc ${generated}/keyseq.manifest)
  if("ICON" IN_LIST ARGN)
    find_program(KEYSEQ_ICOTOOL icotool REQUIRED)
    set(icons ${PROJECT_SOURCE_DIR}/data/icons/hicolor)
    set(pngs)
    foreach(size 16 32 48 64 128)
      list(APPEND pngs ${icons}/${size}x${size}/apps/keyseq.png)
    endforeach()
    # 256 pixels stays PNG inside the icon, as Windows reads it since Vista.
    set(large ${icons}/256x256/apps/keyseq.png)
    add_custom_command(OUTPUT ${generated}/keyseq.ico
      COMMAND ${KEYSEQ_ICOTOOL} -c -o ${generated}/keyseq.ico ${pngs} --raw=${large}
      DEPENDS ${pngs} ${large}
      VERBATIM)
    list(APPEND depends ${generated}/keyseq.ico)
  endif()
  target_sources(${target} PRIVATE ${rc_file})
  set_source_files_properties(${rc_file} PROPERTIES
    OBJECT_DEPENDS "${depends}"
    INCLUDE_DIRECTORIES ${generated})
endfunction()
