# Fails when a data-side library's link interface names Widgets (or Gui,
# which Widgets needs): domain code must build and run without a screen.
file(STRINGS "${LINKS}" lines)
if(NOT lines MATCHES "tarnwell_domain: .*tarnwell_data")
    message(FATAL_ERROR "link list not as expected: ${lines}")
endif()
foreach(line IN LISTS lines)
    if(line MATCHES "Widgets|Qt6::Gui|tarnwell_shell")
        message(FATAL_ERROR "a data-side library links the user interface: ${line}")
    endif()
    message(STATUS "${line}")
endforeach()
