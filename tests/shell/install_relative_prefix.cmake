# Installs the build under a relative prefix and checks that the desktop
# entry starts the program by its absolute path.
#   cmake -DBUILD=<build dir> -DWORK=<scratch dir> -P install_relative_prefix.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix relinst
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install with a relative prefix failed: ${result}")
endif()
file(READ "${WORK}/relinst/share/applications/tarnwell.desktop" entry)
foreach(line "Exec=\"${WORK}/relinst/tarnwell\"" "Path=${WORK}/relinst" "Icon=${WORK}/relinst/tarnwell.png")
    string(FIND "${entry}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks ${line}:\n${entry}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
