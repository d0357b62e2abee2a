# Builds the probes: the downward include must build; the upward one, and a
# Qt Widgets header in the core, must fail because the header cannot be found
# (run with cmake -P).
foreach(var BINARY_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target layering_probe_downward
                RESULT_VARIABLE down_result OUTPUT_VARIABLE down_out ERROR_VARIABLE down_out)
if(NOT down_result EQUAL 0)
    message(FATAL_ERROR "an include into a lower area did not build:\n${down_out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target layering_probe_upward
                RESULT_VARIABLE up_result OUTPUT_VARIABLE up_out ERROR_VARIABLE up_out)
if(up_result EQUAL 0)
    message(FATAL_ERROR "an include from the model up into acquisition built")
endif()
if(NOT up_out MATCHES "acquisition/serial_link.h")
    message(FATAL_ERROR "the upward include failed for another reason:\n${up_out}")
endif()
message(STATUS "upward include refused as expected")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target layering_probe_core_widgets
                RESULT_VARIABLE widgets_result OUTPUT_VARIABLE widgets_out ERROR_VARIABLE widgets_out)
if(widgets_result EQUAL 0)
    message(FATAL_ERROR "an include of Qt Widgets built in the core")
endif()
if(NOT widgets_out MATCHES "QtWidgets/QWidget")
    message(FATAL_ERROR "the Qt Widgets include failed for another reason:\n${widgets_out}")
endif()
message(STATUS "Qt Widgets include in the core refused as expected")
