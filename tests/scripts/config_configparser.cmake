# The configuration file is ordinary INI: Python's configparser reads what
# SalvarIni writes (included from tests/CMakeLists.txt).
add_executable(write_sample_config ${CMAKE_CURRENT_SOURCE_DIR}/scripts/write_sample_config.cpp)
target_link_libraries(write_sample_config PRIVATE movira_test_support movira_core)
add_test(NAME config_configparser
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_config_configparser.py
                 $<TARGET_FILE:write_sample_config> ${CMAKE_CURRENT_BINARY_DIR}/config_configparser)
set_tests_properties(config_configparser PROPERTIES ENVIRONMENT "${TEST_ENV}" TIMEOUT 120)
