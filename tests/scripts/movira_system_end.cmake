# The real program ends on SIGTERM even when its configuration cannot be
# saved, and while acquiring from movira-sim ends without asking and saves
# (included from tests/CMakeLists.txt).
if(TARGET movira AND TARGET movira-sim AND UNIX)
    add_test(NAME movira_system_end
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/movira_system_end.sh
                     ${CMAKE_BINARY_DIR}/bin ${CMAKE_CURRENT_BINARY_DIR}/movira_system_end)
    set_tests_properties(movira_system_end PROPERTIES ENVIRONMENT "${TEST_ENV}" TIMEOUT 180)
endif()
