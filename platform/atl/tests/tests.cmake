# Tests of the component layer.  Test programs that need no registration
# are one per *_test.cpp; the server test runs against QuireAtlTest.dll,
# registered into the prefix with regsvr32 by a fixture and unregistered
# (then checked) by its cleanup.
set(_atl_tests ${CMAKE_CURRENT_LIST_DIR})

quire_add_library(NAME atl_testserver OUTPUT QuireAtlTest
  DEF ${_atl_tests}/server/QuireAtlTest.def
  SOURCES ${_atl_tests}/server/QuireAtlTest.cpp ${_atl_tests}/server/QuireAtlTest.rc
  PRIVATE_LIBS atl)
quire_add_idl(atl_testserver ${_atl_tests}/server/QuireAtlTest.idl TYPELIB
              DEPENDS ${_atl_tests}/counter.idl)
quire_add_idl(atl_testserver ${_atl_tests}/counter.idl)
target_include_directories(atl_testserver PRIVATE ${_atl_tests}/server)
set_target_properties(atl_testserver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUIRE_TEST_DIR})

foreach(t base com window)
  quire_add_test(atl_${t}_test SOURCES ${_atl_tests}/${t}_test.cpp ${_atl_tests}/testres.rc
                 LIBS atl)
  target_include_directories(atl_${t}_test PRIVATE ${_atl_tests})
endforeach()
quire_add_idl(atl_com_test ${_atl_tests}/testdual.idl TYPELIB)
# Controls: a control of the test's own, hosted by the platform's hosting.
quire_add_test(atl_control_test SOURCES ${_atl_tests}/control_test.cpp LIBS atl)
quire_add_idl(atl_control_test ${_atl_tests}/testcontrol.idl TYPELIB)
quire_add_test(atl_comsupp_test SOURCES ${_atl_tests}/comsupp_test.cpp LIBS comsupp)

# The server tests: the fixture registers the server with regsvr32 before
# they run; its cleanup unregisters it and checks that nothing is left.  One
# test is a program of ours on plain COM calls, the other a script run by
# the platform's script host.  They take turns: the first re-registers the
# server from a copy for a moment.
quire_add_test(atl_server_test SOURCES ${_atl_tests}/server_test.cpp LIBS comsupp
               ARGS --gtest_filter=-Unregistered.*)
quire_add_idl(atl_server_test ${_atl_tests}/server/QuireAtlTest.idl
              DEPENDS ${_atl_tests}/counter.idl)
quire_add_idl(atl_server_test ${_atl_tests}/counter.idl)
add_dependencies(atl_server_test atl_testserver)
quire_win_path(_atl_script ${_atl_tests}/script/calc.js)
add_test(NAME atl_server_script COMMAND ${QUIRE_WINE_RUN} cscript //nologo ${_atl_script})
set_tests_properties(atl_server_test atl_server_script PROPERTIES
  FIXTURES_REQUIRED atl_server RESOURCE_LOCK atl_registration)
quire_win_path(_atl_server_dll ${QUIRE_TEST_DIR}/QuireAtlTest.dll)
add_test(NAME atl_server_register
         COMMAND ${QUIRE_WINE_RUN} regsvr32 /s ${_atl_server_dll})
add_test(NAME atl_server_unregister
         COMMAND sh -c "\"$0\" regsvr32 /u /s \"$1\" && \"$0\" \"$2\" --gtest_filter=Unregistered.*"
                 ${QUIRE_WINE_RUN} ${_atl_server_dll} $<TARGET_FILE:atl_server_test>
         WORKING_DIRECTORY ${QUIRE_SCRATCH}/atl_server_test)
set_tests_properties(atl_server_register PROPERTIES FIXTURES_SETUP atl_server)
set_tests_properties(atl_server_unregister PROPERTIES FIXTURES_CLEANUP atl_server)
