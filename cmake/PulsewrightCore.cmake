# The shared code of every deliverable (model, engine, widgets, editors, main window
# and module editors) compiled once, together with one copy of the JUCE modules,
# into a static library that the app and the test executables link.

set(PULSEWRIGHT_JUCE_MODULES
    juce::juce_core
    juce::juce_data_structures
    juce::juce_events
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_utils)

# Sources shared by every deliverable. The plug-in target compiles these itself
# (it needs its own copy of the modules with the plug-in settings).
file(GLOB_RECURSE PULSEWRIGHT_SHARED_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/src/model/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/src/engine/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/src/widgets/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/src/editors/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/src/mainwindow/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/src/moduleditors/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/src/resources/*.cpp")

set(PULSEWRIGHT_SHARED_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

add_library(pulsewright_core STATIC ${PULSEWRIGHT_SHARED_SOURCES})

target_include_directories(pulsewright_core PUBLIC
    "${CMAKE_CURRENT_SOURCE_DIR}/src")

# Debug builds report every failed framework assertion to a handler that the test
# runner installs (the framework would only log it). Release builds compile
# assertions out, so the hook is not needed there.
target_compile_options(pulsewright_core PUBLIC
    "$<$<AND:$<CONFIG:Debug>,$<COMPILE_LANGUAGE:CXX>>:SHELL:-include ${CMAKE_CURRENT_SOURCE_DIR}/src/AssertionHook.h>")

target_compile_definitions(pulsewright_core PUBLIC
    ${PULSEWRIGHT_SHARED_DEFINITIONS}
    JUCE_STANDALONE_APPLICATION=1
    PULSEWRIGHT_VERSION_STRING="${PROJECT_VERSION}")

target_link_libraries(pulsewright_core
    PRIVATE
        ${PULSEWRIGHT_JUCE_MODULES}
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
    PUBLIC
        PkgConfig::JUCE_IMG_LINUX_DEPS
        ZLIB::ZLIB
        Threads::Threads
        ${CMAKE_DL_LIBS})

# Consumers of the library see the module headers and the module settings
# without compiling the module sources a second time; the modules' own link
# dependencies travel with the static library as link-only requirements.
target_include_directories(pulsewright_core INTERFACE
    $<TARGET_PROPERTY:pulsewright_core,INCLUDE_DIRECTORIES>)
target_compile_definitions(pulsewright_core INTERFACE
    $<TARGET_PROPERTY:pulsewright_core,COMPILE_DEFINITIONS>)
