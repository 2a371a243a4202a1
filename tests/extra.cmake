# Test executables that cannot share an area executable.

# The real-time allocation checks count every heap allocation and release of
# the process: they replace the C allocation functions and the C++ allocation
# operators (tests/realtime/CountingAllocator.cpp), so they live in a program of
# their own.
file(GLOB realtime_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/realtime/*.cpp")
if (realtime_sources)
    add_executable(tests_realtime ${realtime_sources})
    target_link_libraries(tests_realtime PRIVATE pulsewright_test_support)
    gtest_discover_tests(tests_realtime
        DISCOVERY_TIMEOUT 120
        PROPERTIES TIMEOUT 600)
endif()

# The document budget's estimate against the heap an open really takes, counted
# by the same replaced allocation functions: a program of its own as well.
file(GLOB model_heap_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/model/heap/*.cpp")
if (model_heap_sources)
    add_executable(tests_model_heap ${model_heap_sources} "${CMAKE_CURRENT_SOURCE_DIR}/realtime/CountingAllocator.cpp")
    target_link_libraries(tests_model_heap PRIVATE pulsewright_test_support)
    gtest_discover_tests(tests_model_heap
        NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 120
        PROPERTIES TIMEOUT 600)
endif()
