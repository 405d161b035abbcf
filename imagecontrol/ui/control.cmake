# The parts of the dialogs and effects that drive the control itself: the
# property sheet with its pages, the effect commands, the page-size dialog
# and the calendar, built into "crvImage Control.dll". Their tests host the
# control as its tests do (control/tests/host.cpp) and drive the dialogs
# it opens with the framework tests' box hook.
file(GLOB IC_UI_CONTROL_SOURCES CONFIGURE_DEPENDS ${IC_UI}/control/*.cpp)
target_sources(imagecontrol_dll PRIVATE ${IC_UI_CONTROL_SOURCES})
target_link_libraries(imagecontrol_dll PRIVATE imagecontrol_ui preview_ids brushshape_ids)
target_include_directories(imagecontrol_dll PRIVATE ${IC_UI}/control)

file(GLOB IC_UI_CONTROL_TESTS CONFIGURE_DEPENDS ${IC_UI}/control/tests/*_test.cpp)
foreach(src ${IC_UI_CONTROL_TESTS})
  get_filename_component(name ${src} NAME_WE)
  set(t imagecontrol_ui_${name})
  quire_add_test(${t} SOURCES ${src} ${IC_CONTROL}/tests/host.cpp ${CMAKE_SOURCE_DIR}/platform/afx/tests/afxtest.cpp
                 LIBS atl comsupp afx preview_ids brushshape_ids imagelib_ids ole32 oleaut32 uuid gdi32 user32
                      comctl32 shell32 advapi32)
  quire_add_idl(${t} ${IC_CONTROL}/ImageControl.idl)
  target_include_directories(${t} PRIVATE ${IC_CONTROL}/tests ${IC_CONTROL} ${IC_UI} ${IC_UI}/control/tests
                             ${CMAKE_SOURCE_DIR}/platform/afx/tests)
  add_dependencies(${t} imagecontrol_dll QuirePreview QuireBrushShape)
  set_tests_properties(${t} PROPERTIES
    FIXTURES_REQUIRED "imagelib;imagecontrol;preview_component;brushshape_component"
    # The mouse, the focus and the modal dialogs: alone, as the control's tests.
    RUN_SERIAL TRUE)
endforeach()
