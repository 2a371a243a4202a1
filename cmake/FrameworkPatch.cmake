# The framework's core module is compiled from a copy in the build folder with
# the mends of cmake/patches/juce_core-utf8-copies.patch applied: its UTF-8
# string wrote past its buffer for bytes that are not valid UTF-8, such as the
# Latin-1 names its own folder listings meet, and its file-extension check
# misread such names. The packaged modules stay as they are; every other module
# is still compiled from them.
#
# Every compilation must see the mended header, or the program would carry two
# definitions of the same inline functions. So the copy's folder goes first on
# the include path of every target made from here on: a module includes
# <juce_core/juce_core.h> through that path, and finds the copy before the
# packaged folder that holds all the modules.

find_program(PULSEWRIGHT_PATCH_PROGRAM patch)
if (NOT PULSEWRIGHT_PATCH_PROGRAM)
    message(FATAL_ERROR "The framework's core module is built with a mend applied by 'patch', "
                        "which is not installed: apt-get install patch (scripts/setup.sh does).")
endif()

set(PULSEWRIGHT_FRAMEWORK_PATCH "${CMAKE_CURRENT_SOURCE_DIR}/cmake/patches/juce_core-utf8-copies.patch")
set(PULSEWRIGHT_PATCHED_MODULES_DIR "${CMAKE_BINARY_DIR}/framework/modules")
set(pulsewright_packaged_core "${JUCE_MODULES_DIR}/juce_core")
set(pulsewright_patched_core "${PULSEWRIGHT_PATCHED_MODULES_DIR}/juce_core")

# The copy is made again whenever the patch or the packaged module changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PULSEWRIGHT_FRAMEWORK_PATCH}")
file(GLOB_RECURSE pulsewright_packaged_core_files LIST_DIRECTORIES FALSE "${pulsewright_packaged_core}/*")
list(SORT pulsewright_packaged_core_files)
file(SHA256 "${PULSEWRIGHT_FRAMEWORK_PATCH}" pulsewright_patch_hash)
set(pulsewright_core_stamp "${JUCE_VERSION}\n${pulsewright_patch_hash}\n")
foreach (f IN LISTS pulsewright_packaged_core_files)
    file(TIMESTAMP "${f}" t "%s" UTC)
    string(APPEND pulsewright_core_stamp "${f} ${t}\n")
endforeach()

set(pulsewright_stamp_file "${PULSEWRIGHT_PATCHED_MODULES_DIR}/juce_core.stamp")
set(pulsewright_old_stamp "")
if (EXISTS "${pulsewright_stamp_file}" AND EXISTS "${pulsewright_patched_core}/juce_core.h")
    file(READ "${pulsewright_stamp_file}" pulsewright_old_stamp)
endif()

if (NOT pulsewright_old_stamp STREQUAL pulsewright_core_stamp)
    message(STATUS "Copying the framework's core module and applying ${PULSEWRIGHT_FRAMEWORK_PATCH}")
    file(REMOVE_RECURSE "${pulsewright_patched_core}" "${pulsewright_stamp_file}")
    file(MAKE_DIRECTORY "${PULSEWRIGHT_PATCHED_MODULES_DIR}")
    file(COPY "${pulsewright_packaged_core}" DESTINATION "${PULSEWRIGHT_PATCHED_MODULES_DIR}")

    # A dry run first, so that a patch that no longer fits changes nothing.
    foreach (pass IN ITEMS "--dry-run" "")
        execute_process(
            COMMAND "${PULSEWRIGHT_PATCH_PROGRAM}" --batch --forward --strip=1 --no-backup-if-mismatch
                    --reject-file=- ${pass}
                    --directory "${PULSEWRIGHT_PATCHED_MODULES_DIR}"
                    --input "${PULSEWRIGHT_FRAMEWORK_PATCH}"
            RESULT_VARIABLE pulsewright_patch_result
            OUTPUT_VARIABLE pulsewright_patch_output
            ERROR_VARIABLE pulsewright_patch_output)
        if (NOT pulsewright_patch_result EQUAL 0)
            file(REMOVE_RECURSE "${pulsewright_patched_core}")
            message(FATAL_ERROR
                "The framework mend ${PULSEWRIGHT_FRAMEWORK_PATCH} does not apply to the "
                "JUCE ${JUCE_VERSION} core module in ${pulsewright_packaged_core}; it was "
                "written for JUCE 7.0.5. The build stops rather than compile the module "
                "unmended: make the patch fit this version of the framework.\n"
                "patch said:\n${pulsewright_patch_output}")
        endif()
    endforeach()
    file(WRITE "${pulsewright_stamp_file}" "${pulsewright_core_stamp}")
endif()

# The module's target takes its sources and headers from the copy.
foreach (property IN ITEMS INTERFACE_SOURCES INTERFACE_JUCE_MODULE_SOURCES INTERFACE_JUCE_MODULE_HEADERS)
    get_target_property(values juce_core ${property})
    if (values)
        list(TRANSFORM values REPLACE "^${JUCE_MODULES_DIR}/juce_core/" "${pulsewright_patched_core}/")
        set_target_properties(juce_core PROPERTIES ${property} "${values}")
    endif()
endforeach()
set_target_properties(juce_core PROPERTIES
    INTERFACE_JUCE_MODULE_PATH "${PULSEWRIGHT_PATCHED_MODULES_DIR}"
    INTERFACE_INCLUDE_DIRECTORIES "${PULSEWRIGHT_PATCHED_MODULES_DIR}")

include_directories(BEFORE "${PULSEWRIGHT_PATCHED_MODULES_DIR}")
