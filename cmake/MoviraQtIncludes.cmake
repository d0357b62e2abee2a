# Each target sees only the include folders of the Qt modules it links.
#
# Qt's imported targets hand every user Qt's whole include folder
# (.../include/qt6), so a target linking only Qt Core could still write
# #include <QtWidgets/QWidget> and build. Here that folder is taken out of
# every Qt target and each module's target gets instead a folder of its own in
# the build tree (build/qt-modules/<QtModule>/) holding one link, <QtModule>,
# to the module's real headers. A <QtModule/...> include then resolves only
# when the target links that module, as the class headers (<QWidget>) already
# do through the module's own folder.
#
# MOVIRA_QT_HEADERS_DIR: the real include folder, for the tests that look
# headers up in it.

set(MOVIRA_QT_MODULE_DIR ${CMAKE_BINARY_DIR}/qt-modules)

function(movira_narrow_qt_includes)
    get_target_property(core_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
    set(top)
    foreach(dir IN LISTS core_dirs)
        if(IS_DIRECTORY ${dir}/QtCore)
            set(top ${dir})
        endif()
    endforeach()
    if(NOT top)
        message(FATAL_ERROR "Qt's include folder not found among ${core_dirs}")
    endif()
    set(MOVIRA_QT_HEADERS_DIR ${top} PARENT_SCOPE)

    get_directory_property(imported IMPORTED_TARGETS)
    foreach(target IN LISTS imported)
        if(NOT target MATCHES "^Qt6::(.+)$")
            continue()
        endif()
        set(module Qt${CMAKE_MATCH_1})
        get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
        if(NOT dirs OR NOT top IN_LIST dirs)
            continue()
        endif()
        set(narrowed)
        foreach(dir IN LISTS dirs)
            if(NOT dir STREQUAL top)
                list(APPEND narrowed ${dir})
            elseif(IS_DIRECTORY ${top}/${module})
                set(own ${MOVIRA_QT_MODULE_DIR}/${module})
                if(NOT EXISTS ${own}/${module})
                    file(MAKE_DIRECTORY ${own})
                    file(CREATE_LINK ${top}/${module} ${own}/${module} SYMBOLIC)
                endif()
                list(APPEND narrowed ${own})
            endif()
        endforeach()
        set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${narrowed}")
    endforeach()
endfunction()

movira_narrow_qt_includes()
