# Test executables that cannot share an area executable.

# The real-time allocation check counts every heap allocation of the process,
# so it replaces the C allocation functions and lives in a program of its own.
file(GLOB realtime_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/realtime/*.cpp")
if (realtime_sources)
    add_executable(tests_realtime ${realtime_sources})
    target_link_libraries(tests_realtime PRIVATE pulsewright_test_support)
    gtest_discover_tests(tests_realtime
        DISCOVERY_TIMEOUT 120
        PROPERTIES TIMEOUT 600)
endif()
