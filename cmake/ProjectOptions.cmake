# One options target that every library, program and test links.
add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_20)
target_compile_options(project_options INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(project_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER)

option(VIGILO_WERROR "Treat warnings as errors" OFF)
if(VIGILO_WERROR)
  target_compile_options(project_options INTERFACE -Werror)
endif()

option(VIGILO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VIGILO_SANITIZE)
  target_compile_options(project_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# add_project_library(name SOURCES ... LIBS ...): one static library per folder.
function(add_project_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC project_options ${ARG_LIBS})
  project_links_widgets(widgets ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES project_links_widgets ${widgets})
  project_precompile(${name} ${widgets} FALSE)
endfunction()

# The sanitizer build is read by the sanitizers' reports only: line tables are enough for their
# stack traces, and full debug info would double what that build compiles and links.
if(VIGILO_SANITIZE)
  target_compile_options(project_options INTERFACE -g1)
endif()
# The same for the optimized build: a backtrace of a crash needs functions and lines, not the
# variables, and full debug info is a third of what that build compiles.
target_compile_options(project_options INTERFACE $<$<CONFIG:RelWithDebInfo>:-g1>)

# Precompiled headers: Qt's and the test framework's headers are most of what a file of ours
# compiles. Four sets are each compiled once per build (Qt Core; Qt Widgets; each of these with
# GoogleTest) and reused by every library and test group whose include folders hold them: a target
# that links no widgets never sees a widget header. Needs the same flags everywhere, which
# project_options gives.
option(VIGILO_PCH "Precompile Qt's and the test framework's headers" ON)
set(project_pch_core <algorithm> <functional> <memory> <optional> <string> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDeadlineTimer> <QDir> <QElapsedTimer> <QFile>
    <QFileInfo> <QHash> <QList> <QObject> <QProcess> <QRegularExpression> <QString> <QStringList>
    <QTemporaryDir> <QTimer> <QVariant>)
set(project_pch_gui ${project_pch_core} <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHeaderView>
    <QLabel> <QLineEdit> <QMenu> <QPainter> <QPushButton> <QWidget>)
set(project_pch_test <gmock/gmock.h> <gtest/gtest.h>)

# A ccache'd compile that reads a precompiled header is cached only with these sloppiness settings.
if(VIGILO_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# project_precompile(target GUI TEST): reuse the set for a target with (GUI) or without widgets,
# with or without GoogleTest (TEST).
function(project_precompile target gui test)
  if(NOT VIGILO_PCH)
    return()
  endif()
  set(kind core)
  set(libs project_options Qt6::Core)
  if(gui)
    set(kind gui)
    list(APPEND libs Qt6::Widgets)
  endif()
  set(headers ${project_pch_${kind}})
  if(test)
    string(APPEND kind _test)
    list(APPEND headers ${project_pch_test})
    list(APPEND libs GTest::gtest GTest::gmock)
  endif()
  set(pch project_pch_${kind})
  if(NOT TARGET ${pch})
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${pch}.cpp CONTENT "// Compiles the precompiled headers.\n")
    add_library(${pch} OBJECT ${CMAKE_BINARY_DIR}/${pch}.cpp)
    target_link_libraries(${pch} PRIVATE ${libs})
    target_precompile_headers(${pch} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# Whether a target links widgets, directly or through one of our libraries.
function(project_links_widgets out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^Qt6::(Widgets|PrintSupport|Charts)$")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${lib})
      get_target_property(widgets ${lib} project_links_widgets)
      if(widgets)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()
