# Extension modules for extension_test: built beside the test program in a
# folder of their own, loaded by full path.
enable_language(RC)
set(_ext_dir ${QUIRE_TEST_DIR}/afx_ext)
set(_ext_src ${CMAKE_CURRENT_LIST_DIR})
foreach(m exta extb)
  quire_add_library(NAME afx_${m} OUTPUT afx_${m}
    SOURCES ${_ext_src}/${m}.cpp ${_ext_src}/${m}.rc
            ${CMAKE_CURRENT_SOURCE_DIR}/ext/afxextmain.cpp
    DEFINES _AFXEXT
    LIBS afx)
  set_target_properties(afx_${m} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_ext_dir})
  add_dependencies(afx_extension_test afx_${m})
endforeach()
