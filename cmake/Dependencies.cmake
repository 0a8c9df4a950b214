# Third-party libraries, all from Debian's packages (scripts/bootstrap installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(tinyxml2 REQUIRED)
find_package(CLI11 REQUIRED)

pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
add_library(dep::minizip ALIAS PkgConfig::MINIZIP)

# SimpleIni is header-only.
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)
add_library(dep_simpleini INTERFACE)
target_include_directories(dep_simpleini SYSTEM INTERFACE ${SIMPLEINI_INCLUDE_DIR})
add_library(dep::simpleini ALIAS dep_simpleini)

# Debian builds cpp-httplib as a shared library (with its OpenSSL and zlib support switched on).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(dep_httplib INTERFACE)
target_link_libraries(dep_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)
add_library(dep::httplib ALIAS dep_httplib)

if(LAUNCHER_TESTS)
    find_package(GTest REQUIRED)
endif()
if(LAUNCHER_BENCH)
    find_package(benchmark REQUIRED)
endif()
if(LAUNCHER_GUI)
    set(CMAKE_AUTOMOC ON)
    set(CMAKE_AUTORCC ON)
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network WebEngineCore WebEngineWidgets
                 WebChannel WebSockets Test)
endif()
