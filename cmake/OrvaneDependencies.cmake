# Third-party dependencies shared by several targets, found once.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS
  Core Gui Qml Quick QuickControls2 Network Concurrent Test QuickTest Svg
  WebSockets DBus ShaderTools)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network Qml Quick WebSockets DBus)
qt_standard_project_setup()
set(CMAKE_AUTOMOC ON)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswresample libswscale libavfilter)

if(ORVANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORVANE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Adds each listed folder that carries a CMakeLists.txt.
function(orvane_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every direct child folder that carries a CMakeLists.txt, in name order.
function(orvane_add_child_directories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND NOT child STREQUAL "tests"
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

find_package(Qt6Keychain REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(LibArchive REQUIRED)
find_package(EXPAT REQUIRED)
find_package(SDL2 REQUIRED)
pkg_check_modules(MPV REQUIRED IMPORTED_TARGET mpv)
pkg_check_modules(LIBASS REQUIRED IMPORTED_TARGET libass)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
# Standalone Asio (header-only) for the engine's executors.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
