# The real program on an empty folder: it starts, and a polite end request
# (SIGTERM) saves the default configuration (included from tests/CMakeLists.txt).
if(TARGET movira AND UNIX)
    add_test(NAME movira_first_start
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/movira_first_start.sh
                     ${CMAKE_BINARY_DIR}/bin ${CMAKE_CURRENT_BINARY_DIR}/movira_first_start)
    set_tests_properties(movira_first_start PROPERTIES ENVIRONMENT "${TEST_ENV}" TIMEOUT 120)
endif()
