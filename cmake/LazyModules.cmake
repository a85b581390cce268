# Modules of our own that the program loads when it first needs them (src/base/LazyModule.h):
# the libraries only some photos or commands need are linked into them, not into the program.
# They are installed into <libdir>/umbravue/modules: two levels below <libdir>, where the Debian
# package does not take them for shared libraries of the system that need ldconfig calls. The
# window program is installed beside them, in <libdir>/umbravue (the launcher in <bindir> starts
# it), and finds them through its RUNPATH, relative to itself ($ORIGIN). The build tree keeps the
# same layout relative to src/app, where the launcher is built, so the program carries that one
# RUNPATH built and installed alike, and nothing needs to be rewritten at install time (a
# rewritable build RUNPATH gets an empty entry: the current folder).
# The tests, benchmarks and fuzzers find the modules through the build folder's absolute path.
set(UMBRAVUE_PROGRAM_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/umbravue)
set(UMBRAVUE_MODULE_INSTALL_DIR ${UMBRAVUE_PROGRAM_INSTALL_DIR}/modules)
file(RELATIVE_PATH UMBRAVUE_MODULES_FROM_PROGRAM
  /${UMBRAVUE_PROGRAM_INSTALL_DIR} /${UMBRAVUE_MODULE_INSTALL_DIR})
file(RELATIVE_PATH programFromBinDir /${CMAKE_INSTALL_BINDIR} /${UMBRAVUE_PROGRAM_INSTALL_DIR})
cmake_path(ABSOLUTE_PATH programFromBinDir BASE_DIRECTORY ${PROJECT_BINARY_DIR}/src/app
  NORMALIZE OUTPUT_VARIABLE UMBRAVUE_PROGRAM_BUILD_DIR)
cmake_path(ABSOLUTE_PATH UMBRAVUE_MODULES_FROM_PROGRAM BASE_DIRECTORY ${UMBRAVUE_PROGRAM_BUILD_DIR}
  NORMALIZE OUTPUT_VARIABLE UMBRAVUE_MODULE_BUILD_DIR)
list(APPEND CMAKE_BUILD_RPATH ${UMBRAVUE_MODULE_BUILD_DIR})

# umbravue_add_lazy_module(<name> USER <target> SOURCES <files...> LIBS <libraries...>)
# Builds lib<name>.so, installs it, and builds it whenever USER (the target that loads it) is
# built; USER learns its file name as the macro <NAME>_FILE (dashes as underscores).
function(umbravue_add_lazy_module name)
  cmake_parse_arguments(ARG "" "USER" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # Only the entry point is shown, so nothing of the module takes the place of the program's
  # own functions of the same name. The module's libraries are the system's: no RUNPATH.
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${UMBRAVUE_MODULE_BUILD_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    SKIP_BUILD_RPATH ON)
  install(TARGETS ${name} LIBRARY DESTINATION ${UMBRAVUE_MODULE_INSTALL_DIR})
  add_dependencies(${ARG_USER} ${name})
  string(TOUPPER ${name} macro)
  string(REPLACE "-" "_" macro ${macro})
  target_compile_definitions(${ARG_USER} PRIVATE ${macro}_FILE="$<TARGET_FILE_NAME:${name}>")
endfunction()

# umbravue_program_finds_modules(<target>): the program built in UMBRAVUE_PROGRAM_BUILD_DIR and
# installed in UMBRAVUE_PROGRAM_INSTALL_DIR, that finds the modules relative to itself.
function(umbravue_program_finds_modules target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${UMBRAVUE_PROGRAM_BUILD_DIR}
    INSTALL_RPATH "$ORIGIN/${UMBRAVUE_MODULES_FROM_PROGRAM}"
    BUILD_WITH_INSTALL_RPATH ON)
endfunction()
