# The build refuses an include from a lower area into a higher one, and a
# header of a Qt module the area does not link (included from
# tests/CMakeLists.txt). The probes are outside "all"; the test builds them.
add_library(layering_probe_upward OBJECT EXCLUDE_FROM_ALL
            ${CMAKE_CURRENT_SOURCE_DIR}/layering/include_upward.cpp)
target_link_libraries(layering_probe_upward PRIVATE movira_model)
add_library(layering_probe_downward OBJECT EXCLUDE_FROM_ALL
            ${CMAKE_CURRENT_SOURCE_DIR}/layering/include_downward.cpp)
target_link_libraries(layering_probe_downward PRIVATE movira_acquisition)
add_library(layering_probe_core_widgets OBJECT EXCLUDE_FROM_ALL
            ${CMAKE_CURRENT_SOURCE_DIR}/layering/include_widgets_in_core.cpp)
target_link_libraries(layering_probe_core_widgets PRIVATE movira_core)
add_test(NAME layering
         COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${CMAKE_BINARY_DIR}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/layering/check_layering.cmake)
set_tests_properties(layering PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
