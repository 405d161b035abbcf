# The OLE test server (QuireOleTest.exe, beside the test programs) and the
# tests of the framework's COM layer: in process (the server's classes
# compiled into the test) and across processes (the registered program,
# started by COM), both through the test container of tools/olecontainer.
set(_ole_dir ${CMAKE_CURRENT_LIST_DIR})

add_executable(afx_oleserver WIN32 ${_ole_dir}/OleTestServer.cpp ${_ole_dir}/OleTestObjects.cpp
                                   ${_ole_dir}/OleTestDoc.cpp ${_ole_dir}/OleTest.rc)
target_compile_options(afx_oleserver PRIVATE ${QUIRE_WARNINGS})
target_link_libraries(afx_oleserver PRIVATE afx)
target_include_directories(afx_oleserver PRIVATE ${_ole_dir})
set_target_properties(afx_oleserver PROPERTIES OUTPUT_NAME QuireOleTest
                      RUNTIME_OUTPUT_DIRECTORY ${QUIRE_TEST_DIR})
quire_add_idl(afx_oleserver ${_ole_dir}/OleTest.idl TYPELIB)

# In process: the automation object, its factory, registration and type
# library inside the test program.
quire_add_test(afx_oledisp_test SOURCES ${_ole_dir}/oledisp_test.cpp ${_ole_dir}/OleTestObjects.cpp
               LIBS afx olecontainer)
target_include_directories(afx_oledisp_test PRIVATE ${_ole_dir})
quire_add_idl(afx_oledisp_test ${_ole_dir}/OleTest.idl TYPELIB)

# In process, the document type: the test server's document classes and
# resources inside the test program, its template server registered here.
# It needs the registered program's handler entries (the fixture).
quire_add_test(afx_oledoc_test SOURCES ${_ole_dir}/oledoc_test.cpp ${_ole_dir}/OleTestDoc.cpp
                                       ${_ole_dir}/OleTest.rc
               LIBS afx olecontainer)
target_include_directories(afx_oledoc_test PRIVATE ${_ole_dir})

# Across processes: the fixture registers the program with its own switch;
# the cleanup removes the registration and checks that it is gone.
quire_add_test(afx_oleserver_test SOURCES ${_ole_dir}/oleserver_test.cpp LIBS olecontainer
               ARGS --gtest_filter=-Unregistered.*)
add_dependencies(afx_oleserver_test afx_oleserver)
add_test(NAME afx_oleserver_register COMMAND ${QUIRE_WINE_RUN} $<TARGET_FILE:afx_oleserver> /regserver)
add_test(NAME afx_oleserver_unregister
         COMMAND sh -c "\"$0\" \"$1\" /unregserver && \"$0\" \"$2\" --gtest_filter=Unregistered.*"
                 ${QUIRE_WINE_RUN} $<TARGET_FILE:afx_oleserver> $<TARGET_FILE:afx_oleserver_test>
         WORKING_DIRECTORY ${QUIRE_SCRATCH}/afx_oleserver_test)
quire_win_path(_ole_script ${_ole_dir}/script/automate.js)
add_test(NAME afx_oleserver_script COMMAND ${QUIRE_WINE_RUN} cscript //nologo ${_ole_script})
# Outside readers of what the container stored (olefile, gsf).
quire_add_host_test(afx_oleserver_interop
  COMMAND ${QUIRE_PYTHON} ${_ole_dir}/check_embedding.py $<TARGET_FILE:olecontainer_tool>)
set_tests_properties(afx_oleserver_register PROPERTIES FIXTURES_SETUP afx_oleserver)
set_tests_properties(afx_oleserver_unregister PROPERTIES FIXTURES_CLEANUP afx_oleserver)
set_tests_properties(afx_oleserver_test afx_oleserver_script afx_oledoc_test
                     afx_oleserver_interop PROPERTIES FIXTURES_REQUIRED afx_oleserver)
# The in-process test registers the same type library for a moment.
set_tests_properties(afx_oleserver_register afx_oleserver_unregister afx_oleserver_test
                     afx_oleserver_script afx_oledisp_test afx_oledoc_test
                     afx_oleserver_interop PROPERTIES RESOURCE_LOCK afx_ole_registration)
