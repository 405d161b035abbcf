# Build conventions shared by every module.
#
#   quire_add_library(NAME <target> [OUTPUT <file name without .dll>]
#                     [DEF <file.def>] SOURCES ... [LIBS ...] [DEFINES ...])
#       A DLL in the output folder (bin/), linked with the framework layer's
#       per-module static part.
#   quire_add_test(<target> SOURCES ... [LIBS ...] [ARGS ...])
#       A GoogleTest program in tests/, one CTest entry (run with ARGS), run
#       under Wine.
#   quire_add_bench(<target> SOURCES ... [LIBS ...])
#       A benchmark program in bench/, built but not run by CTest.
#   quire_add_host_test(<name> COMMAND ...)
#       A check that runs on the Linux side (interoperability with real tools);
#       its Python scripts import the shared helpers of tools/interop.
#   quire_add_idl(<target> <file.idl> [TYPELIB] [DEPENDS <imported.idl>...])
#       Interface definitions through widl: <file>.h and <file>_i.c (compiled
#       into <target>, the header on its include path) and, with TYPELIB, the
#       type library <file>.tlb embedded in <target> as resource TYPELIB 1.
#       An IDL that imports another of the project's names it in DEPENDS
#       (its folder joins the import path) and compiles it into the same
#       target too, for the header that the generated one includes.

set(QUIRE_BIN_DIR   ${CMAKE_BINARY_DIR}/bin)
set(QUIRE_TEST_DIR  ${CMAKE_BINARY_DIR}/tests)
set(QUIRE_SCRATCH   ${CMAKE_BINARY_DIR}/scratch)
set(QUIRE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(QUIRE_PYTHON /usr/bin/python3)
file(MAKE_DIRECTORY ${QUIRE_BIN_DIR} ${QUIRE_TEST_DIR} ${QUIRE_SCRATCH})

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${QUIRE_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${QUIRE_BIN_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# Windows path of a Linux path, as Wine's Z: drive shows it.
function(quire_win_path out path)
  string(REPLACE "/" "\\" p "${path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()

quire_win_path(QUIRE_BIN_DIR_WIN ${QUIRE_BIN_DIR})
configure_file(${CMAKE_SOURCE_DIR}/tools/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
set(QUIRE_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)

# One C runtime, one libgcc and one libstdc++ for every module, so objects
# and exceptions cross DLL boundaries; the DLLs ship beside the binaries.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_dw2-1.dll
                OUTPUT_VARIABLE _libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(dll ${_stdcxx} ${_libgcc}
            /usr/${QUIRE_TRIPLET}/lib/libwinpthread-1.dll
            /usr/${QUIRE_TRIPLET}/lib/zlib1.dll)
  if(NOT EXISTS ${dll})
    message(FATAL_ERROR "runtime DLL not found: ${dll} (run scripts/setup)")
  endif()
  file(COPY ${dll} DESTINATION ${QUIRE_BIN_DIR})
endforeach()

add_compile_definitions(_MBCS STRICT WINVER=0x0601 _WIN32_WINNT=0x0601 _WIN32_IE=0x0600)
set(QUIRE_WARNINGS -Wall -Wextra)
add_link_options(-shared-libgcc)

# Libraries that scripts/setup builds for the target from Debian's source
# packages (QUIRE_DEPS, default /opt/quire-deps).
if(DEFINED ENV{QUIRE_DEPS})
  set(QUIRE_DEPS_DIR $ENV{QUIRE_DEPS}/i686)
else()
  set(QUIRE_DEPS_DIR /opt/quire-deps/i686)
endif()
set(_jpeg ${QUIRE_DEPS_DIR}/libjpeg-turbo)
if(NOT EXISTS ${_jpeg}/lib/libjpeg.a)
  message(FATAL_ERROR "libjpeg-turbo for the target not found in ${_jpeg} (run scripts/setup)")
endif()
add_library(quire_jpeg STATIC IMPORTED)
set_target_properties(quire_jpeg PROPERTIES IMPORTED_LOCATION ${_jpeg}/lib/libjpeg.a
                      INTERFACE_INCLUDE_DIRECTORIES ${_jpeg}/include)

# GoogleTest from Debian's source package, built with the cross toolchain.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

function(quire_add_library)
  cmake_parse_arguments(A "" "NAME;OUTPUT;DEF" "SOURCES;LIBS;DEFINES;PRIVATE_LIBS" ${ARGN})
  add_library(${A_NAME} SHARED ${A_SOURCES})
  target_compile_options(${A_NAME} PRIVATE ${QUIRE_WARNINGS})
  if(A_OUTPUT)
    set_target_properties(${A_NAME} PROPERTIES OUTPUT_NAME ${A_OUTPUT})
  endif()
  set_target_properties(${A_NAME} PROPERTIES PREFIX "")
  if(A_DEF)
    target_sources(${A_NAME} PRIVATE ${A_DEF})
  endif()
  if(A_DEFINES)
    target_compile_definitions(${A_NAME} PRIVATE ${A_DEFINES})
  endif()
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

function(quire_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${QUIRE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} gmock gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUIRE_TEST_DIR})
  set(work ${QUIRE_SCRATCH}/${name})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${name} COMMAND ${name} ${A_ARGS} WORKING_DIRECTORY ${work})
endfunction()

# A benchmark program: built with everything into bench/, run by hand (its
# compare script sets it beside the reference tools), never timed by CTest.
function(quire_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${QUIRE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} psapi)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/bench)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

function(quire_add_host_test name)
  cmake_parse_arguments(A "" "" "COMMAND;DEPENDS" ${ARGN})
  set(work ${QUIRE_SCRATCH}/${name})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${name} COMMAND ${A_COMMAND} WORKING_DIRECTORY ${work})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QUIRE_WINE_RUN=${QUIRE_WINE_RUN};QUIRE_TEST_DIR=${QUIRE_TEST_DIR};QUIRE_BIN_DIR=${QUIRE_BIN_DIR};PYTHONPATH=${CMAKE_SOURCE_DIR}/tools/interop")
endfunction()

#   quire_add_plugin(NAME <target> SOURCES ... [LIBS ...] [OUTPUT_DIR <dir>]
#                    [DEF <file.def>] [DEFINES ...] [OWN_DLLMAIN])
#       A plug-in module <target>.qxm (default folder bin/): an extension
#       module of the framework layer, whose run-time classes join the
#       program's list of extension libraries while it is loaded.  The
#       standard extension entry point is compiled in unless OWN_DLLMAIN is
#       given.  DEF names undecorated exports, e.g. "IsAutoLoad = IsAutoLoad@4".
function(quire_add_plugin)
  cmake_parse_arguments(A "OWN_DLLMAIN" "NAME;OUTPUT_DIR;DEF" "SOURCES;LIBS;DEFINES" ${ARGN})
  set(sources ${A_SOURCES})
  if(NOT A_OWN_DLLMAIN)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/platform/afx/ext/afxextmain.cpp)
  endif()
  set(def_args)
  if(A_DEF)
    set(def_args DEF ${A_DEF})
  endif()
  quire_add_library(NAME ${A_NAME} ${def_args} SOURCES ${sources}
                    LIBS afx ${A_LIBS} DEFINES _AFXEXT ${A_DEFINES})
  set_target_properties(${A_NAME} PROPERTIES SUFFIX ".qxm")
  if(A_OUTPUT_DIR)
    set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${A_OUTPUT_DIR})
  endif()
endfunction()

# Interface definitions.  Every IDL imports platform/atl/idl/quirebase.idl
# (the platform's standard types, which the toolchain has as C headers
# only); a type library imports the platform's standard OLE library.
enable_language(RC)
find_program(QUIRE_WIDL ${QUIRE_TRIPLET}-widl REQUIRED)
find_file(QUIRE_STDOLE2_TLB stdole2.tlb
          PATHS /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUIRE_STDOLE2_TLB)
  message(FATAL_ERROR "stdole2.tlb of Wine not found (run scripts/setup)")
endif()
get_filename_component(QUIRE_STDOLE2_DIR ${QUIRE_STDOLE2_TLB} DIRECTORY)
set(QUIRE_IDL_DIR ${CMAKE_SOURCE_DIR}/platform/atl/idl)

function(quire_add_idl target idl)
  cmake_parse_arguments(A "TYPELIB" "" "DEPENDS" ${ARGN})
  get_filename_component(name ${idl} NAME_WE)
  get_filename_component(idl_abs ${idl} ABSOLUTE)
  get_filename_component(idl_dir ${idl_abs} DIRECTORY)
  # One folder per target: two targets may compile the same definitions.
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_idl)
  file(MAKE_DIRECTORY ${out})
  set(outputs ${out}/${name}.h ${out}/${name}_i.c)
  set(args -h -H ${out}/${name}.h -u -U ${out}/${name}_i.c)
  if(A_TYPELIB)
    list(APPEND outputs ${out}/${name}.tlb)
    list(APPEND args -t -T ${out}/${name}.tlb)
  endif()
  set(deps)
  set(import_dirs -I${idl_dir})
  foreach(d ${A_DEPENDS})
    get_filename_component(d ${d} ABSOLUTE)
    get_filename_component(d_dir ${d} DIRECTORY)
    list(APPEND deps ${d})
    list(APPEND import_dirs -I${d_dir})
  endforeach()
  list(REMOVE_DUPLICATES import_dirs)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${QUIRE_WIDL} --nostdinc -m32 ${import_dirs} -I${QUIRE_IDL_DIR}
            -L${QUIRE_STDOLE2_DIR} ${args} ${idl_abs}
    DEPENDS ${idl_abs} ${QUIRE_IDL_DIR}/quirebase.idl ${deps}
    COMMENT "Compiling ${name}.idl"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/${name}.h ${out}/${name}_i.c)
  target_include_directories(${target} PRIVATE ${out} ${CMAKE_SOURCE_DIR}/platform/atl/include)
  if(A_TYPELIB)
    file(WRITE ${out}/${name}_tlb.rc.in "1 TYPELIB \"${out}/${name}.tlb\"\n")
    configure_file(${out}/${name}_tlb.rc.in ${out}/${name}_tlb.rc COPYONLY)
    set_source_files_properties(${out}/${name}_tlb.rc PROPERTIES OBJECT_DEPENDS ${out}/${name}.tlb)
    target_sources(${target} PRIVATE ${out}/${name}_tlb.rc)
  endif()
endfunction()
