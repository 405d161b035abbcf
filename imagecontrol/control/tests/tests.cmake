# Tests of the control through plain COM: a host program of the tests' own
# creates it by ProgID in the platform's control host window. The fixture
# registers the control with regsvr32; its cleanup unregisters it and checks
# that nothing of the registration is left.
set(_ict ${CMAKE_CURRENT_LIST_DIR})
quire_win_path(_ic_dll "${QUIRE_BIN_DIR}/crvImage Control.dll")
add_test(NAME imagecontrol_register COMMAND ${QUIRE_WINE_RUN} regsvr32 /s ${_ic_dll})
set_tests_properties(imagecontrol_register PROPERTIES FIXTURES_SETUP imagecontrol
                     FIXTURES_REQUIRED imagelib)

file(GLOB _ic_tests CONFIGURE_DEPENDS ${_ict}/*_test.cpp)
foreach(src ${_ic_tests})
  get_filename_component(name ${src} NAME_WE)
  set(t imagecontrol_${name})
  set(args)
  if(name STREQUAL "registration_test")
    set(args ARGS --gtest_filter=-Unregistered.*)
  endif()
  quire_add_test(${t} SOURCES ${src} ${_ict}/host.cpp LIBS atl comsupp message_probe ole32 oleaut32
                 uuid gdi32 user32 shell32 advapi32 ${args})
  quire_add_idl(${t} ${IC_CONTROL}/ImageControl.idl)
  target_include_directories(${t} PRIVATE ${_ict} ${IC_CONTROL})
  add_dependencies(${t} imagecontrol_dll)
  set_tests_properties(${t} PROPERTIES FIXTURES_REQUIRED "imagelib;imagecontrol")
endforeach()
# The tests that drive the mouse set the prefix's one pointer to match the
# messages they post (the system makes up moves where the pointer is), the
# edit test uses the prefix's one clipboard, and the in-place editors close
# when another program's window takes the focus: they run alone.
foreach(t window_test edit_test editor_test interface_test)
  set_tests_properties(imagecontrol_${t} PROPERTIES RUN_SERIAL TRUE)
endforeach()

add_test(NAME imagecontrol_unregister
         COMMAND sh -c "\"$0\" regsvr32 /u /s \"$1\" && \"$0\" \"$2\" --gtest_filter=Unregistered.*"
                 ${QUIRE_WINE_RUN} ${_ic_dll} $<TARGET_FILE:imagecontrol_registration_test>
         WORKING_DIRECTORY ${QUIRE_SCRATCH}/imagecontrol_registration_test)
set_tests_properties(imagecontrol_unregister PROPERTIES FIXTURES_CLEANUP imagecontrol)
