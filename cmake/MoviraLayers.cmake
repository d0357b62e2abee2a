# Areas as layered library targets.
#
# Each area is a static library of the .cpp/.h files of the folders it names
# (relative to src/). Its headers are reachable only through a forwarding
# folder of its own in the build tree (build/layers/<target>/<folder>/<file>.h
# holding one #include of the real file), which is a PUBLIC include directory
# of that target alone. So an area sees the headers of the areas it links and
# nothing else: an include that runs back up, from a lower area into a higher
# one, fails to build with "No such file or directory".
#
# Sources keep writing includes as "area/file.h" from src/.

set(MOVIRA_SRC_DIR ${PROJECT_SOURCE_DIR}/src)
set(MOVIRA_LAYER_DIR ${CMAKE_BINARY_DIR}/layers)

# movira_warnings(<target>): the project's warning flags on one target, for
# the compiler that builds it; -Werror with MOVIRA_WERROR.
function(movira_warnings target)
    target_compile_options(${target} PRIVATE
        $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Wall -Wextra>
        $<$<AND:$<CXX_COMPILER_ID:GNU,Clang,AppleClang>,$<BOOL:${MOVIRA_WERROR}>>:-Werror>
        $<$<CXX_COMPILER_ID:MSVC>:/W4>
        $<$<AND:$<CXX_COMPILER_ID:MSVC>,$<BOOL:${MOVIRA_WERROR}>>:/WX>)
endfunction()

# Writes the forwarding headers of <target> for <headers>, and removes those
# left from headers that are gone.
function(movira_forward_headers target headers)
    set(root ${MOVIRA_LAYER_DIR}/${target})
    set(wanted)
    foreach(header IN LISTS headers)
        file(RELATIVE_PATH rel ${MOVIRA_SRC_DIR} ${header})
        # file(CONFIGURE) rewrites only a changed file, so nothing rebuilds
        # needlessly at each configure.
        file(CONFIGURE OUTPUT ${root}/${rel} CONTENT "#include \"${header}\"\n" @ONLY)
        list(APPEND wanted ${root}/${rel})
    endforeach()
    file(GLOB_RECURSE present ${root}/*.h)
    foreach(old IN LISTS present)
        if(NOT old IN_LIST wanted)
            file(REMOVE ${old})
        endif()
    endforeach()
endfunction()

# Keeps in <list> the files whose name without extension is in ONLY (when
# given) and not in EXCEPT.
function(movira_filter_files list)
    cmake_parse_arguments(ARG "" "" "ONLY;EXCEPT" ${ARGN})
    set(kept)
    foreach(file IN LISTS ${list})
        get_filename_component(stem ${file} NAME_WE)
        if(ARG_ONLY AND NOT stem IN_LIST ARG_ONLY)
            continue()
        endif()
        if(stem IN_LIST ARG_EXCEPT)
            continue()
        endif()
        list(APPEND kept ${file})
    endforeach()
    set(${list} ${kept} PARENT_SCOPE)
endfunction()

# movira_layer(<target> FOLDERS <folder>... [ONLY <name>...] [EXCEPT <name>...]
#              [USES <target or Qt lib>...] [USES_IF_PRESENT <layer>...]
#              [IF_PRESENT])
# ONLY / EXCEPT: of the folders' files, only those / all but those with these
# names (without extension), for one folder split into two areas.
# IF_PRESENT: an area still being written; no target is made while its folders
# hold no .cpp. USES_IF_PRESENT links such areas when they exist.
function(movira_layer target)
    cmake_parse_arguments(ARG "IF_PRESENT" "" "FOLDERS;ONLY;EXCEPT;USES;USES_IF_PRESENT" ${ARGN})
    set(sources)
    set(headers)
    set(cpp_found FALSE)
    foreach(folder IN LISTS ARG_FOLDERS)
        file(GLOB cpp CONFIGURE_DEPENDS ${MOVIRA_SRC_DIR}/${folder}/*.cpp)
        file(GLOB h CONFIGURE_DEPENDS ${MOVIRA_SRC_DIR}/${folder}/*.h)
        file(GLOB qrc CONFIGURE_DEPENDS ${MOVIRA_SRC_DIR}/${folder}/*.qrc)
        foreach(list cpp h qrc)
            movira_filter_files(${list} ONLY ${ARG_ONLY} EXCEPT ${ARG_EXCEPT})
        endforeach()
        if(cpp)
            set(cpp_found TRUE)
        endif()
        list(APPEND sources ${cpp} ${h} ${qrc})
        list(APPEND headers ${h})
    endforeach()
    if(ARG_IF_PRESENT AND NOT cpp_found)
        return()
    endif()
    movira_forward_headers(${target} "${headers}")
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${MOVIRA_LAYER_DIR}/${target})
    target_link_libraries(${target} PUBLIC ${ARG_USES})
    foreach(layer IN LISTS ARG_USES_IF_PRESENT)
        if(TARGET ${layer})
            target_link_libraries(${target} PUBLIC ${layer})
        endif()
    endforeach()
    movira_warnings(${target})
endfunction()
