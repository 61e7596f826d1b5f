# Third-party packages, all from Debian.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network SerialPort Test)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(X11 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
find_package(assimp 5.2 CONFIG REQUIRED)
find_package(OpenMesh CONFIG REQUIRED)
find_package(jsoncpp CONFIG REQUIRED)
find_package(GTest REQUIRED)
find_package(RapidJSON REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)

find_path(IRRLICHT_INCLUDE_DIR irrlicht.h PATH_SUFFIXES irrlicht REQUIRED)
find_library(IRRLICHT_LIBRARY Irrlicht REQUIRED)
if(NOT TARGET Tolvex::Irrlicht)
  add_library(Tolvex::Irrlicht UNKNOWN IMPORTED)
  set_target_properties(Tolvex::Irrlicht PROPERTIES
    IMPORTED_LOCATION "${IRRLICHT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${IRRLICHT_INCLUDE_DIR}")
endif()

if(NOT TARGET Tolvex::RapidJSON)
  add_library(Tolvex::RapidJSON INTERFACE IMPORTED)
  set_target_properties(Tolvex::RapidJSON PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${RAPIDJSON_INCLUDE_DIRS}")
endif()

set(TOLVEX_PYTHON /usr/bin/python3)
