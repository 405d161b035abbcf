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
target_include_directories(viewer_app_test PRIVATE ${CMAKE_SOURCE_DIR}/platform/afx/tests)
set_tests_properties(viewer_app_test PROPERTIES FIXTURES_REQUIRED "viewer_sample;message_component"
                     ENVIRONMENT "QUIRE_SAMPLE=${_sample_win}")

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
set_tests_properties(viewer_bench_smoke PROPERTIES FIXTURES_REQUIRED viewer_sample)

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
                     ENVIRONMENT "QUIRE_SAMPLE=${_imagecmds_win}")
