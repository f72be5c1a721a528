# cmake --install lays out one ready folder: the program, its pictures, the
# database tool, an empty dataUse.mdb when none is there (never overwritten),
# and a desktop entry under share/applications.
install(TARGETS tarnwell tarnwell-createdb RUNTIME DESTINATION .)
# The server engine, the solver and the workbook/calendar writers are modules
# the program loads from its own folder when a seat or a task needs them.
foreach(module tarnwell_server_module tarnwell_solver_module tarnwell_writers_module)
    if(TARGET ${module})
        install(TARGETS ${module} LIBRARY DESTINATION .)
    endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/back.jpg ${CMAKE_SOURCE_DIR}/assets/tarnwell.png DESTINATION .)
if(WIN32)
    # On Windows the setup program lays out the rest (scripts/windows): the
    # database is made where it is installed, never shipped.
    return()
endif()
install(FILES ${CMAKE_SOURCE_DIR}/assets/tarnwell.png DESTINATION share/icons/hicolor/256x256/apps)
install(CODE "set(TARNWELL_DESKTOP_IN \"${CMAKE_SOURCE_DIR}/assets/tarnwell.desktop.in\")")
install(CODE [[
    # A relative --prefix is taken from where the install runs; the desktop
    # entry needs the absolute folder to start the program from anywhere.
    set(TARNWELL_DIR "${CMAKE_INSTALL_PREFIX}")
    if(NOT IS_ABSOLUTE "${TARNWELL_DIR}")
        get_filename_component(TARNWELL_DIR "${TARNWELL_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    set(tarnwell_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    configure_file("${TARNWELL_DESKTOP_IN}" "${tarnwell_root}/share/applications/tarnwell.desktop" @ONLY)
    message(STATUS "Installing: ${tarnwell_root}/share/applications/tarnwell.desktop")
    execute_process(COMMAND "${tarnwell_root}/tarnwell-createdb" --if-missing "${tarnwell_root}"
                    RESULT_VARIABLE tarnwell_db_result)
    if(NOT tarnwell_db_result EQUAL 0)
        message(FATAL_ERROR "no single dataUse.mdb in ${tarnwell_root} (see the message above)")
    endif()
]])
