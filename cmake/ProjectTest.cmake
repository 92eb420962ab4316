# add_project_test(name SOURCES ... LIBS ... [GUI] [TIMEOUT s])
# A group of GoogleTest cases registered with ctest, each case by its own name. The group's sources
# build an object library `name` (so add_dependencies and target properties on `name` keep
# working); the groups of one layer (the first folder under tests/) link into one executable,
# tests/<layer>_tests, and its widget groups into tests/<layer>_gui_tests, so that each layer links
# once. GUI groups get a QApplication on the offscreen platform, the others a QCoreApplication;
# both mains come from tests/support. A layer's executable takes the longest TIMEOUT of its groups.
function(add_project_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC project_options test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
  project_links_widgets(widgets ${ARG_LIBS})
  if(ARG_GUI)
    set(widgets TRUE)
  endif()
  project_precompile(${name} ${widgets} TRUE)

  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" layer "${folder}")
  if(ARG_GUI)
    set(exe ${layer}_gui_tests)
    set(main test_main_gui)
  else()
    set(exe ${layer}_tests)
    set(main test_main_core)
  endif()
  if(NOT TARGET ${exe})
    add_executable(${exe})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${exe} PRIVATE project_options ${main})
    # Registered once all groups are known, for the longest time-out among them.
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}/tests]] CALL discover_project_tests [[${exe}]])")
  endif()
  target_link_libraries(${exe} PRIVATE ${name})
  get_property(timeout TARGET ${exe} PROPERTY project_test_timeout)
  if(NOT timeout OR ARG_TIMEOUT GREATER timeout)
    set_property(TARGET ${exe} PROPERTY project_test_timeout ${ARG_TIMEOUT})
  endif()
endfunction()

function(discover_project_tests exe)
  get_property(timeout TARGET ${exe} PROPERTY project_test_timeout)
  # One variable only: gtest_discover_tests flattens a list given to PROPERTIES. The offscreen
  # platform is set by the test mains themselves.
  gtest_discover_tests(${exe}
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "VIGILO_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
