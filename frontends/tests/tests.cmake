# Tests of the front ends.  A fixture registers both components into the
# prefix with regsvr32 and its cleanup unregisters them and checks that
# nothing is left; another makes a sample document (with the page bitmaps
# it was built from) for the tests that show and compare pages, with copies
# of its own for the tests of readers.  The test
# programs are hosts of their own on plain COM calls.
set(_fe_tests ${CMAKE_CURRENT_LIST_DIR})

add_library(fe_host_support STATIC ${_fe_tests}/HostSupport.cpp)
target_compile_options(fe_host_support PRIVATE ${QUIRE_WARNINGS})
target_link_libraries(fe_host_support PUBLIC QuireviewD gtest ole32 oleaut32 uuid gdi32 user32)
target_include_directories(fe_host_support PUBLIC ${_fe_tests})
quire_add_idl(fe_host_support ${CMAKE_CURRENT_SOURCE_DIR}/control/QuireControl.idl)
quire_add_idl(fe_host_support ${CMAKE_CURRENT_SOURCE_DIR}/adapter/QuireAdapter.idl)
# The generated headers include the platform's declarations (quirebase.h).
target_include_directories(fe_host_support PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/fe_host_support_idl
                           ${CMAKE_SOURCE_DIR}/platform/atl/include)

file(GLOB _fe_test_sources CONFIGURE_DEPENDS ${_fe_tests}/*_test.cpp)
set(_fe_test_names)
foreach(src ${_fe_test_sources})
  get_filename_component(name ${src} NAME_WE)
  set(filter -Unregistered.*)
  if(name STREQUAL "leak_test")
    set(filter LeakTest.TheControl*)
  endif()
  quire_add_test(frontends_${name} SOURCES ${src} LIBS fe_host_support imagelib_ids
                 ARGS --gtest_filter=${filter})
  add_dependencies(frontends_${name} QuireControl QuireAdapter QuireImageLib makesample)
  list(APPEND _fe_test_names frontends_${name})
endforeach()
# The records the adapter hands out, read by the image-editing control's
# own reader.
target_link_libraries(frontends_records_test PRIVATE imagecontrol_core)
# The thousand-call runs of the two components side by side.
file(MAKE_DIRECTORY ${QUIRE_SCRATCH}/frontends_leak_adapter_test)
add_test(NAME frontends_leak_adapter_test COMMAND frontends_leak_test --gtest_filter=LeakTest.TheAdapter*
         WORKING_DIRECTORY ${QUIRE_SCRATCH}/frontends_leak_adapter_test)
list(APPEND _fe_test_names frontends_leak_adapter_test)
set_tests_properties(${_fe_test_names} PROPERTIES
  FIXTURES_REQUIRED "frontends;frontends_sample;imagelib")

quire_win_path(_fe_control_dll "${QUIRE_BIN_DIR}/crvQuire Control.dll")
quire_win_path(_fe_adapter_dll "${QUIRE_BIN_DIR}/Quire Adapter.dll")
add_test(NAME frontends_register
         COMMAND sh -c "\"$0\" regsvr32 /s \"$1\" && \"$0\" regsvr32 /s \"$2\""
                 ${QUIRE_WINE_RUN} ${_fe_control_dll} ${_fe_adapter_dll})
add_test(NAME frontends_unregister
         COMMAND sh -c "\"$0\" regsvr32 /u /s \"$1\" && \"$0\" regsvr32 /u /s \"$2\" && \"$0\" \"$3\" --gtest_filter=Unregistered.* && \"$0\" \"$4\" --gtest_filter=Unregistered.*"
                 ${QUIRE_WINE_RUN} ${_fe_control_dll} ${_fe_adapter_dll}
                 $<TARGET_FILE:frontends_control_test> $<TARGET_FILE:frontends_adapter_test>
         WORKING_DIRECTORY ${QUIRE_SCRATCH}/frontends_control_test)
set_tests_properties(frontends_register PROPERTIES FIXTURES_SETUP frontends)
set_tests_properties(frontends_unregister PROPERTIES FIXTURES_CLEANUP frontends)

set(_fe_sample_dir ${QUIRE_SCRATCH}/frontends_sample)
file(MAKE_DIRECTORY ${_fe_sample_dir})
add_test(NAME frontends_sample
         COMMAND makesample -bitmaps sample.quire 1 7
         WORKING_DIRECTORY ${_fe_sample_dir})
# Copies of the sample for the tests that show a reader leaves its file as
# it was: the others hold sample.quire open while they read it.
add_test(NAME frontends_sample_copies
         COMMAND sh -c "cp sample.quire adapter-sample.quire && cp sample.quire control-sample.quire"
         WORKING_DIRECTORY ${_fe_sample_dir})
set_tests_properties(frontends_sample PROPERTIES FIXTURES_SETUP frontends_sample)
set_tests_properties(frontends_sample_copies PROPERTIES FIXTURES_SETUP frontends_sample
                     DEPENDS frontends_sample)
