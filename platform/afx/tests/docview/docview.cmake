# The document and frame tests print to a file through Wine's PostScript
# driver; Ghostscript reads that file back.
# The printing tests add a printer to the prefix and take it away again;
# the common-dialog tests want a prefix without printers meanwhile.
set_tests_properties(afx_docview_test PROPERTIES FIXTURES_SETUP afx_printed_postscript
                     RESOURCE_LOCK wine_printers)
set_tests_properties(afx_comdlg_test PROPERTIES RESOURCE_LOCK wine_printers)
quire_add_host_test(afx_print_postscript
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/check_print.py
          ${QUIRE_SCRATCH}/afx_docview_test/printed.ps)
set_tests_properties(afx_print_postscript PROPERTIES FIXTURES_REQUIRED afx_printed_postscript)
