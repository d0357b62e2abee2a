# The real program answers --help, --version and its mistakes with no display at all
# (included from tests/CMakeLists.txt).
if(TARGET movira AND UNIX)
    add_test(NAME movira_without_display
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/movira_without_display.sh
                     ${CMAKE_BINARY_DIR}/bin ${CMAKE_CURRENT_BINARY_DIR}/movira_without_display
                     ${PROJECT_VERSION})
    set_tests_properties(movira_without_display PROPERTIES ENVIRONMENT "${TEST_ENV}" TIMEOUT 120)
endif()
