# What drives the built programs from outside (a private virtual display, real X
# input through xdotool, screenshots) and the layout twin that says where to
# click. Shared by the end-to-end tests and the benchmark of the running app.

if (NOT TARGET pulsewright_app_driver)
    find_package(X11 REQUIRED)

    add_library(pulsewright_app_driver STATIC
        "${CMAKE_CURRENT_LIST_DIR}/AppDriver.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/AppSteps.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/ImportChooserTwin.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/LayoutTwin.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/XServerConnection.cpp")
    target_include_directories(pulsewright_app_driver PUBLIC "${CMAKE_CURRENT_LIST_DIR}/..")
    target_link_libraries(pulsewright_app_driver
        PUBLIC pulsewright_standalone
        PRIVATE X11::X11 juce::juce_recommended_warning_flags)
endif()
