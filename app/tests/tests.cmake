# Tests of the viewer program.  A sample document is made once for them
# (fixture viewer_sample); the in-process test starts the program's own
# InitInstance and drives it.
set(_sample_dir ${QUIRE_SCRATCH}/viewer_sample)
file(MAKE_DIRECTORY ${_sample_dir})
quire_win_path(_sample_win ${_sample_dir}/sample.quire)
add_test(NAME viewer_sample
         COMMAND makesample -bitmaps ${_sample_win} 3 7
         WORKING_DIRECTORY ${_sample_dir})
set_tests_properties(viewer_sample PROPERTIES FIXTURES_SETUP viewer_sample)

quire_add_test(viewer_app_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer_test.cpp ${CMAKE_SOURCE_DIR}/platform/afx/tests/afxtest.cpp
  LIBS quireview_app message_probe)
target_include_directories(viewer_app_test PRIVATE ${CMAKE_SOURCE_DIR}/platform/afx/tests
                           ${CMAKE_SOURCE_DIR}/doclib/tests)
set_tests_properties(viewer_app_test PROPERTIES FIXTURES_REQUIRED "viewer_sample;message_component"
                     ENVIRONMENT "QUIRE_SAMPLE=${_sample_win}")

# The page-image commands, the word editor and the lenses in the running
# viewer, on a sample of their own (the document library holds an open
# document's file against writers, so two programs do not share one); the
# preview dialog comes from the registered preview component.
set(_imagecmds_dir ${QUIRE_SCRATCH}/viewer_imagecmds_sample)
file(MAKE_DIRECTORY ${_imagecmds_dir})
quire_win_path(_imagecmds_win ${_imagecmds_dir}/sample.quire)
add_test(NAME viewer_imagecmds_sample
         COMMAND makesample ${_imagecmds_win} 2 11
         WORKING_DIRECTORY ${_imagecmds_dir})
set_tests_properties(viewer_imagecmds_sample PROPERTIES FIXTURES_SETUP viewer_imagecmds_sample)
quire_add_test(viewer_imagecmds_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imagecmds_test.cpp ${CMAKE_SOURCE_DIR}/platform/afx/tests/afxtest.cpp
  LIBS quireview_app preview_ids comctl32)
target_include_directories(viewer_imagecmds_test PRIVATE ${CMAKE_SOURCE_DIR}/platform/afx/tests)
add_dependencies(viewer_imagecmds_test QuirePreview)
set_tests_properties(viewer_imagecmds_test PROPERTIES
                     FIXTURES_REQUIRED "viewer_imagecmds_sample;preview_component"
                     ENVIRONMENT "QUIRE_SAMPLE=${_imagecmds_win}"
                     RESOURCE_LOCK viewer_ole_registration)

# The document as an OLE server in the program's own process, through the
# test container.  Its start registers the program (this test) as the
# document's server, as every plain start does: the tests that register the
# viewer do not run beside it.
quire_add_test(viewer_ole_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer_ole_test.cpp ${CMAKE_SOURCE_DIR}/platform/afx/tests/afxtest.cpp
  LIBS quireview_app olecontainer)
target_include_directories(viewer_ole_test PRIVATE ${CMAKE_SOURCE_DIR}/platform/afx/tests
                           ${CMAKE_SOURCE_DIR}/doclib/tests)
set_tests_properties(viewer_ole_test PROPERTIES FIXTURES_REQUIRED viewer_sample
                     ENVIRONMENT "QUIRE_SAMPLE=${_sample_win}"
                     RESOURCE_LOCK viewer_ole_registration)
set_tests_properties(viewer_app_test PROPERTIES RESOURCE_LOCK viewer_ole_registration)

# Across processes: the viewer registers itself with its own switch (the
# fixture, whose cleanup removes the registration and checks that it is
# gone) and COM starts it for the test container.
quire_win_path(_viewer_win ${QUIRE_BIN_DIR}/Quireview.exe)
quire_add_test(viewer_oleserver_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer_oleserver_test.cpp LIBS olecontainer
  ARGS --gtest_filter=-Unregistered.*)
add_dependencies(viewer_oleserver_test Quireview)
add_test(NAME viewer_register COMMAND ${QUIRE_WINE_RUN} $<TARGET_FILE:Quireview> /regserver)
add_test(NAME viewer_unregister
         COMMAND sh -c "\"$0\" \"$1\" /unregserver && \"$0\" \"$2\" --gtest_filter=Unregistered.*"
                 ${QUIRE_WINE_RUN} $<TARGET_FILE:Quireview> $<TARGET_FILE:viewer_oleserver_test>
         WORKING_DIRECTORY ${QUIRE_SCRATCH}/viewer_oleserver_test)
set_tests_properties(viewer_register PROPERTIES FIXTURES_SETUP viewer_server)
set_tests_properties(viewer_unregister PROPERTIES FIXTURES_CLEANUP viewer_server)
set_tests_properties(viewer_oleserver_test PROPERTIES
                     FIXTURES_REQUIRED "viewer_server;viewer_sample"
                     ENVIRONMENT "QUIRE_SAMPLE=${_sample_win};QUIRE_VIEWER=${_viewer_win}")
set_tests_properties(viewer_register viewer_unregister viewer_oleserver_test PROPERTIES
                     RESOURCE_LOCK viewer_ole_registration)
# What the container stored, read by an outside reader (olefile).
quire_add_host_test(viewer_embedding_interop
  COMMAND ${QUIRE_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_embedding.py
          ${QUIRE_SCRATCH}/viewer_oleserver_test/embedded.stg ${_sample_dir}/sample.quire)
set_tests_properties(viewer_oleserver_test PROPERTIES FIXTURES_SETUP viewer_embedding)
set_tests_properties(viewer_embedding_interop PROPERTIES FIXTURES_REQUIRED viewer_embedding)
# The viewer on a real (virtual) screen: Xvfb, a prefix with Wine's normal
# display driver, the screen captured from the X side.
quire_add_host_test(viewer_screen
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24" ${QUIRE_PYTHON}
          ${CMAKE_CURRENT_LIST_DIR}/viewer_screen.py ${CMAKE_SOURCE_DIR}/tools/wine-prefix
          ${CMAKE_BINARY_DIR}/screenprefix ${QUIRE_BIN_DIR} ${_sample_dir}/sample.quire)
set_tests_properties(viewer_screen PROPERTIES FIXTURES_REQUIRED viewer_sample TIMEOUT 300)

# The benchmark keeps working: one run on the sample (figures come from
# app/bench/compare).
add_test(NAME viewer_bench_smoke COMMAND viewer_bench --runs 1 ${_sample_win})
set_tests_properties(viewer_bench_smoke PROPERTIES FIXTURES_REQUIRED viewer_sample
                     RESOURCE_LOCK viewer_ole_registration)
