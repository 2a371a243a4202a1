# The two deliverables: the MIDI-effect plug-in (LV2 and VST3 here, plus the
# Audio Unit on macOS) and the standalone app.

set(PULSEWRIGHT_LV2_URI "https://pulsewright.invalid/plugins/pulsewright"
    CACHE STRING "Identity of the LV2 plug-in; hosts store it in their projects, so never change it")

# ---- plug-in -------------------------------------------------------------------------------------
# The wrapper needs its own compilation of the JUCE modules with the plug-in
# settings, so the plug-in compiles the shared sources itself instead of linking
# pulsewright_core (which carries a standalone-application copy of the modules).

# The Audio Unit exists only on macOS. Its wrapper exports the factory both as
# JuceAUFactory and under the export prefix, as PulsewrightAUFactory.
set(PULSEWRIGHT_PLUGIN_FORMATS LV2 VST3)
if (APPLE)
    list(APPEND PULSEWRIGHT_PLUGIN_FORMATS AU)
endif()

juce_add_plugin(PulsewrightPlugin
    PRODUCT_NAME "Pulsewright"
    PLUGIN_NAME "Pulsewright"
    DESCRIPTION "MIDI pattern sequencer"
    COMPANY_NAME "Kelm AUDIO"
    COMPANY_WEBSITE "https://pulsewright.invalid"
    BUNDLE_ID "audio.kelm.pulsewright"
    VERSION "${PROJECT_VERSION}"
    FORMATS ${PULSEWRIGHT_PLUGIN_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT TRUE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    PLUGIN_MANUFACTURER_CODE Kelm
    PLUGIN_CODE Pwrt
    AU_MAIN_TYPE kAudioUnitType_MusicDevice
    AU_EXPORT_PREFIX PulsewrightAU
    LV2URI "${PULSEWRIGHT_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB PULSEWRIGHT_PLUGIN_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/src/plugin/*.cpp")

target_sources(PulsewrightPlugin PRIVATE
    ${PULSEWRIGHT_SHARED_SOURCES}
    ${PULSEWRIGHT_PLUGIN_SOURCES})

target_include_directories(PulsewrightPlugin PRIVATE
    "${CMAKE_CURRENT_SOURCE_DIR}/src")

pulsewright_batch_sources(PulsewrightPlugin)

# The Debian build of the modules defines the LV2 URI as the bare product name
# before the generated value is read; a definition on the target takes precedence.
# There is no VST2 SDK here, so the VST3 does not stand in for a VST2 version.
target_compile_definitions(PulsewrightPlugin PRIVATE
    ${PULSEWRIGHT_SHARED_DEFINITIONS}
    JucePlugin_LV2URI="${PULSEWRIGHT_LV2_URI}"
    JUCE_VST3_CAN_REPLACE_VST2=0
    PULSEWRIGHT_VERSION_STRING="${PROJECT_VERSION}")

target_link_libraries(PulsewrightPlugin
    PRIVATE
        ${PULSEWRIGHT_JUCE_MODULES}
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
    PUBLIC
        PkgConfig::PULSEWRIGHT_CURL
        ZLIB::ZLIB
        Threads::Threads
        ${CMAKE_DL_LIBS})

# ---- standalone app ------------------------------------------------------------------------------
# pulsewright_core already holds the one compiled copy of the modules the app
# needs; linking the module targets here again would compile a second copy. The
# app's own code is pulsewright_standalone; only the program entry is compiled here.

juce_add_gui_app(Pulsewright
    PRODUCT_NAME "Pulsewright"
    COMPANY_NAME "Kelm AUDIO"
    BUNDLE_ID "audio.kelm.pulsewright.app"
    VERSION "${PROJECT_VERSION}")

target_sources(Pulsewright PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src/standalone/Main.cpp")

target_link_libraries(Pulsewright PRIVATE
    pulsewright_standalone
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

# ---- host tests ----------------------------------------------------------------------------------
# They load the built bundles, so they belong with the plug-in. Registered once
# the top-level directory has enabled testing.

if (PULSEWRIGHT_BUILD_TESTS AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts/CMakeLists.txt")
    cmake_language(DEFER DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        CALL include "${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts/CMakeLists.txt")
endif()
