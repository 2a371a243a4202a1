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

# The guitar chord database is committed as the published JSON file; the build
# turns it into a source holding the text as a zero-terminated constant, which
# every target compiling the shared sources (library, plug-in) then carries.
set(PULSEWRIGHT_GUITAR_CHORDS_JSON "${CMAKE_CURRENT_SOURCE_DIR}/src/resources/guitar-chords/guitar.json")
set(PULSEWRIGHT_GUITAR_CHORDS_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/generated/GuitarChordData.cpp")
add_custom_command(
    OUTPUT "${PULSEWRIGHT_GUITAR_CHORDS_SOURCE}"
    COMMAND "${CMAKE_COMMAND}"
            -DINPUT=${PULSEWRIGHT_GUITAR_CHORDS_JSON}
            -DOUTPUT=${PULSEWRIGHT_GUITAR_CHORDS_SOURCE}
            -DHEADER=resources/GuitarChordData.h
            -DNAMESPACE=GuitarChordData
            -DSYMBOL=temp1
            -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedText.cmake"
    DEPENDS "${PULSEWRIGHT_GUITAR_CHORDS_JSON}" "${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedText.cmake"
    COMMENT "Embedding the guitar chord database"
    VERBATIM)
# A quarter of a million initialisers is a compile of its own, not one for a batch.
set_source_files_properties("${PULSEWRIGHT_GUITAR_CHORDS_SOURCE}" PROPERTIES
    GENERATED TRUE
    SKIP_UNITY_BUILD_INCLUSION ON)
list(APPEND PULSEWRIGHT_SHARED_SOURCES "${PULSEWRIGHT_GUITAR_CHORDS_SOURCE}")

# The update check fetches the maker's feed over https, which the framework does
# through libcurl on Linux. The host is fixed when the program is built.
pkg_check_modules(PULSEWRIGHT_CURL REQUIRED IMPORTED_TARGET libcurl)
set(PULSEWRIGHT_UPDATE_FEED_HOST "pulsewright.invalid"
    CACHE STRING "Host name of the maker's update feed (fetched over https)")

set(PULSEWRIGHT_SHARED_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    PULSEWRIGHT_UPDATE_FEED_HOST="${PULSEWRIGHT_UPDATE_FEED_HOST}"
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

# Each of the program's sources spends most of its compile time on the
# framework's headers. The main targets compile their sources in batches of
# eight, one compiler run per batch, which makes a clean build (and the
# sanitizer builds) several times faster. Names private to a source file must
# therefore differ between the files of a target. The framework's sources are
# whole modules each, with settings of their own, and are never batched.
option(PULSEWRIGHT_BATCHED_SOURCES "Compile the main targets' sources in batches" ON)

file(GLOB_RECURSE PULSEWRIGHT_FRAMEWORK_SOURCES
    "${JUCE_MODULES_DIR}/*.cpp" "${JUCE_MODULES_DIR}/*.c"
    "${PULSEWRIGHT_PATCHED_MODULES_DIR}/*.cpp" "${PULSEWRIGHT_PATCHED_MODULES_DIR}/*.c")
set_source_files_properties(${PULSEWRIGHT_FRAMEWORK_SOURCES} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# Takes in the framework's X11 declarations, which the other sources must not see.
set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/src/mainwindow/WindowEventBacklog.cpp"
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

function(pulsewright_batch_sources target)
    if (PULSEWRIGHT_BATCHED_SOURCES)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        # In a batch every source is an included file, and GCC then warns of each
        # class built on a file-private one (every test fixture in an unnamed
        # namespace), which is sound within one source.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

pulsewright_batch_sources(pulsewright_core)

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
        PkgConfig::PULSEWRIGHT_CURL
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

# The standalone app's own code (application object, clock thread, MIDI device
# manager) apart from its program entry, so that the tests and benchmarks can
# build it as well.
file(GLOB PULSEWRIGHT_STANDALONE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/src/standalone/*.cpp")
list(FILTER PULSEWRIGHT_STANDALONE_SOURCES EXCLUDE REGEX "/Main\\.cpp$")

add_library(pulsewright_standalone STATIC ${PULSEWRIGHT_STANDALONE_SOURCES})
# Takes in the framework's X11 declarations, which the other sources must not see.
set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/src/standalone/RepaintPump.cpp"
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
pulsewright_batch_sources(pulsewright_standalone)
target_link_libraries(pulsewright_standalone
    PUBLIC
        pulsewright_core
    PRIVATE
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
