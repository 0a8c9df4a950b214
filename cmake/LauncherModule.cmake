# launcher_module(NAME LIBS ... [QT_LIBS ...])
# Builds the *.cpp files of the current folder into the core library NAME (no Qt) and, with
# LAUNCHER_GUI, the *.cpp files of its qt/ subfolder into NAME_qt. Folders below (such as
# service/support) are modules of their own.
function(launcher_module name)
    cmake_parse_arguments(ARG "" "" "LIBS;QT_LIBS" ${ARGN})
    # Every module of ours named here must exist by the end of the configuration: a typo or a
    # module without sources is an error here, not a link error far from its cause.
    foreach(lib IN LISTS ARG_LIBS ARG_QT_LIBS)
        if(lib MATCHES "^(launcher_|norlib)")
            set_property(GLOBAL APPEND PROPERTY LAUNCHER_MODULE_LINKS "${name}:${lib}")
        endif()
    endforeach()
    if(NOT LAUNCHER_GUI)
        set(ARG_QT_LIBS)
    endif()
    file(GLOB core_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    if(core_sources)
        launcher_add_library(${name} SOURCES ${core_sources} LIBS ${ARG_LIBS})
    endif()
    if(LAUNCHER_GUI)
        file(GLOB qt_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qt/*.cpp
             ${CMAKE_CURRENT_SOURCE_DIR}/qt/*.qrc)
        # An entry point (main.cpp) belongs to an executable of its module, not to the library.
        list(FILTER qt_sources EXCLUDE REGEX "/main\\.cpp$")
        if(qt_sources)
            set(qt_libs ${ARG_QT_LIBS} Qt6::Core Qt6::Gui Qt6::Widgets)
            if(TARGET ${name})
                list(APPEND qt_libs ${name})
            endif()
            launcher_add_library(${name}_qt SOURCES ${qt_sources} LIBS ${qt_libs})
        endif()
    endif()
endfunction()

# Fails the configuration when a module named in launcher_module's LIBS or QT_LIBS is no target
# (called once, after every module was added).
function(launcher_check_module_links)
    get_property(links GLOBAL PROPERTY LAUNCHER_MODULE_LINKS)
    foreach(link IN LISTS links)
        string(REPLACE ":" ";" pair "${link}")
        list(GET pair 0 user)
        list(GET pair 1 lib)
        if(lib MATCHES "_qt$" AND NOT LAUNCHER_GUI)
            continue()
        endif()
        if(NOT TARGET ${lib})
            message(FATAL_ERROR "${user} links ${lib}, which is no library of this build")
        endif()
    endforeach()
endfunction()

# launcher_add_subfolders([EXCEPT folder ...])
# Adds every direct subfolder of the current folder; each must have a CMakeLists.txt unless it
# is listed in EXCEPT (folders of data or scripts).
function(launcher_add_subfolders)
    cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child IN LISTS children)
        get_filename_component(folder ${child} NAME)
        if(NOT IS_DIRECTORY ${child} OR folder IN_LIST ARG_EXCEPT)
            continue()
        endif()
        if(NOT EXISTS ${child}/CMakeLists.txt)
            message(FATAL_ERROR "${child} has no CMakeLists.txt (list it in EXCEPT if it holds no targets)")
        endif()
        add_subdirectory(${child})
    endforeach()
endfunction()
