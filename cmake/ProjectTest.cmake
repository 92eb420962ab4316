# add_project_test(name SOURCES ... LIBS ... [GUI] [TIMEOUT s] [DEFINES d ...] [UI_SEARCH_PATHS p ...])
# A group of GoogleTest cases registered with ctest, each case by its own name. The groups of one
# layer (the first folder under tests/) compile into one object library and link into one
# executable, tests/<layer>_tests, and its widget groups into tests/<layer>_gui_tests, so that each
# layer links once; the library compiles its files a few at a time (VIGILO_UNITY_TESTS), which
# halves what the tests cost to build, since the files of a layer share most of what they compile.
# `name` stays a target of its own for add_dependencies (the programs a group's tests start).
# DEFINES and UI_SEARCH_PATHS apply to the whole layer's library. GUI groups get a QApplication on
# the offscreen platform, the others a QCoreApplication; both mains come from tests/support. A
# layer's executable takes the longest TIMEOUT of its groups.
option(VIGILO_UNITY_TESTS "Compile the files of a test layer a few at a time" ON)

function(add_project_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;DEFINES;UI_SEARCH_PATHS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  project_links_widgets(widgets ${ARG_LIBS})
  if(ARG_GUI)
    set(widgets TRUE)
  endif()

  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" layer "${folder}")
  if(ARG_GUI)
    set(exe ${layer}_gui_tests)
    set(main test_main_gui)
  else()
    set(exe ${layer}_tests)
    set(main test_main_core)
  endif()
  set(objects ${exe}_objects)
  if(NOT TARGET ${exe})
    add_library(${objects} OBJECT)
    target_link_libraries(${objects} PUBLIC project_options test_support GTest::gtest GTest::gmock)
    # Eight files a batch: fewer would lose most of the gain, more would leave a core idle.
    set_target_properties(${objects} PROPERTIES UNITY_BUILD ${VIGILO_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 8)
    # A fixture in a file's anonymous namespace is that file's own; in a batch the compiler would
    # take the file for a header and warn about every test derived from it.
    if(VIGILO_UNITY_TESTS)
      target_compile_options(${objects} PRIVATE -Wno-subobject-linkage)
    endif()
    add_executable(${exe})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${exe} PRIVATE project_options ${main} ${objects})
    # Precompiled and registered once all groups are known: the headers of widgets if any group
    # uses them, the longest time-out among them.
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}/tests]] CALL finish_project_tests [[${exe}]])")
  endif()
  set(sources)
  foreach(source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${source})
  endforeach()
  target_sources(${objects} PRIVATE ${sources})
  target_link_libraries(${objects} PUBLIC ${ARG_LIBS})
  target_compile_definitions(${objects} PRIVATE ${ARG_DEFINES})
  set_property(TARGET ${objects} APPEND PROPERTY AUTOUIC_SEARCH_PATHS ${ARG_UI_SEARCH_PATHS})
  if(widgets)
    set_property(TARGET ${objects} PROPERTY project_test_widgets TRUE)
  endif()
  add_custom_target(${name})
  add_dependencies(${objects} ${name})

  get_property(timeout TARGET ${exe} PROPERTY project_test_timeout)
  if(NOT timeout OR ARG_TIMEOUT GREATER timeout)
    set_property(TARGET ${exe} PROPERTY project_test_timeout ${ARG_TIMEOUT})
  endif()
endfunction()

function(finish_project_tests exe)
  get_property(widgets TARGET ${exe}_objects PROPERTY project_test_widgets)
  if(NOT widgets)
    set(widgets FALSE)
  endif()
  project_precompile(${exe}_objects ${widgets} TRUE)
  get_property(timeout TARGET ${exe} PROPERTY project_test_timeout)
  # One variable only: gtest_discover_tests flattens a list given to PROPERTIES. The offscreen
  # platform is set by the test mains themselves.
  gtest_discover_tests(${exe}
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "VIGILO_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
