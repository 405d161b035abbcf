# The control's dialogs and their helpers: the object property sheet, the
# page-size dialog, the calendar, the hint window and the effects. The
# static library imagecontrol_ui holds what needs only the data core; the
# parts that drive the control itself are built into the control.
set(IC_UI ${CMAKE_CURRENT_SOURCE_DIR}/ui)
file(GLOB IC_UI_SOURCES CONFIGURE_DEPENDS ${IC_UI}/*.cpp)
add_library(imagecontrol_ui STATIC ${IC_UI_SOURCES})
target_compile_options(imagecontrol_ui PRIVATE ${QUIRE_WARNINGS})
target_include_directories(imagecontrol_ui PUBLIC ${IC_UI})
target_link_libraries(imagecontrol_ui PUBLIC imagecontrol_core preview_ids comctl32 comdlg32)

file(GLOB IC_UI_TESTS CONFIGURE_DEPENDS ${IC_UI}/tests/*_test.cpp)
foreach(src ${IC_UI_TESTS})
  get_filename_component(name ${src} NAME_WE)
  quire_add_test(imgctl_ui_${name}
    SOURCES ${src} ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures.cpp ${IC_UI}/tests/uifixtures.cpp
            ${CMAKE_SOURCE_DIR}/platform/afx/tests/afxtest.cpp
    LIBS imagecontrol_ui afx)
  target_include_directories(imgctl_ui_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${IC_UI}/tests
                             ${CMAKE_SOURCE_DIR}/platform/afx/tests)
  set_tests_properties(imgctl_ui_${name} PROPERTIES FIXTURES_REQUIRED imagelib)
  add_dependencies(imgctl_ui_${name} imagecontrol_lang_en QuireImageLib)
endforeach()
