# Texts that name the maker of a profile are neutral here and set in this one place.
set(TONALYST_VENDOR "Velm" CACHE STRING "Vendor folder name used by settings and the registry stand-in")
set(TONALYST_CREATOR_DEFAULT "Tonalyst" CACHE STRING "Default creator text of measurement files")
set(TONALYST_COPYRIGHT_DEFAULT "No copyright, use freely" CACHE STRING "Default profile copyright text")

# Unity build: the engine core and each test program compile their sources in batches, which
# parses the shared headers once per batch instead of once per file. File-local names must
# therefore be unique across the files of a target (anonymous-namespace helpers named after
# their file, file-local macros #undef'd at the end); a file-scope "using namespace" decides
# where a file goes (see tonalyst_unity_build).
# A file that cannot follow that rule opts out of the batches, next to the target's sources:
#   set_source_files_properties(path/File.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# Configure with -DTONALYST_UNITY_BUILD=OFF to compile every file on its own (to find a clash).
option(TONALYST_UNITY_BUILD "Compile the engine core and the test programs in batches" ON)
# One size serves every target: the optimiser does not go superlinear in a batch (the costliest
# engine batch takes 55 s under the sanitizers, its twelve files apart 64 s), and the test code,
# compiled without optimisation, spends its time in code generation, not in the headers.
set(TONALYST_UNITY_BATCH_SIZE 12 CACHE STRING "Source files per unity batch")
# A file-scope "using namespace" changes name lookup in every file after it in its batch, so the
# batches are made here (in CMake's group mode) in an order where a directive has nothing after
# it that it could change. The files without one make the first batches, in their order. Those
# whose only directive is HLColorTypes, which holds constants alone (a clash with a name of
# another file is an ambiguity the compiler stops on, never a silent change of meaning), make the
# batches after them. A file with other directives closes a batch as its last file, one a batch;
# those left over compile on their own. A file the batches cannot take (SKIP_UNITY_BUILD_INCLUSION,
# compile definitions or options of its own) compiles on its own; the batches are made when the
# folder's CMakeLists.txt has been read, so that properties set after this call count as well.
function(tonalyst_unity_build target)
  if(NOT TONALYST_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A deferred call reads its arguments when it runs: the target's name goes in as text now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL tonalyst_unity_batches [[${target}]])")
endfunction()
function(tonalyst_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  set(plain)
  set(colour_types)
  set(directed)
  set(others)
  foreach(source IN LISTS sources)
    set(own)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value "${source}" TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own ON)
      endif()
    endforeach()
    if(own OR NOT source MATCHES "\\.cpp$" OR NOT EXISTS "${source}")
      list(APPEND others ${source})
      continue()
    endif()
    file(STRINGS "${source}" directives REGEX "^using namespace ")
    list(TRANSFORM directives STRIP)
    list(REMOVE_DUPLICATES directives)
    if(NOT directives)
      list(APPEND plain ${source})
    elseif(directives STREQUAL "using namespace HLColorTypes;")
      list(APPEND colour_types ${source})
    else()
      list(APPEND directed ${source})
    endif()
  endforeach()
  set(batches)
  foreach(kind plain colour_types)
    set(in_batch 0)
    foreach(source IN LISTS ${kind})
      if(in_batch EQUAL 0)
        list(LENGTH batches batch)
        list(APPEND batches ${batch})
        set(batch_${batch})
      endif()
      list(APPEND batch_${batch} ${source})
      math(EXPR in_batch "(${in_batch} + 1) % ${TONALYST_UNITY_BATCH_SIZE}")
    endforeach()
  endforeach()
  set(ordered)
  foreach(batch IN LISTS batches)
    if(directed)
      list(POP_FRONT directed last)
      list(APPEND batch_${batch} ${last})
    endif()
    foreach(source IN LISTS batch_${batch})
      set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${batch})
    endforeach()
    list(APPEND ordered ${batch_${batch}})
  endforeach()
  list(APPEND ordered ${directed} ${others})
  set_property(TARGET ${target} PROPERTY SOURCES ${ordered})
endfunction()

# The test programs' own code (test bodies, fixtures, GoogleTest's templates, the stand-in
# engines) is compiled without optimisation in every build type, while the engine, the framework
# and the program they call keep the build type's flags. The optimiser spent most of a build on
# the long test functions (a unity batch of colour tests: 72 s at -O2 under the sanitizers, 36 s at
# -O1, 15 s at -O0) and gained the tests nothing, since their time is spent in the engine: the
# suites take the same time either way. The precompiled GoogleTest header takes the same flags.
set(TONALYST_TEST_CODE_FLAGS "-O0" CACHE STRING "Optimisation flags of the test programs' own code")
function(tonalyst_test_code target)
  target_compile_options(${target} PRIVATE ${TONALYST_TEST_CODE_FLAGS})
endfunction()

# Under the sanitizers the optimiser costs about three times what it costs without them, and the
# tests spend under 1 % of their time in the engine areas around the per-colour computations, the
# framework and the program. A sanitizer build compiles those with these flags instead of the
# build type's; the checks are the same at either level. Other builds keep the build type's flags.
set(TONALYST_SANITIZE_COLD_FLAGS "-Og" CACHE STRING "Optimisation flags of the code off the computations' paths in sanitizer builds")
function(tonalyst_cold_code target)
  if(TONALYST_SANITIZE)
    target_compile_options(${target} PRIVATE ${TONALYST_SANITIZE_COLD_FLAGS})
  endif()
endfunction()

# The Qt headers that most files of the program, the framework and their tests include, compiled
# once per target into a precompiled header: parsing them is most of each such file's compile time.
set(TONALYST_QT_HEADERS <QApplication> <QCoreApplication> <QDebug> <QDir> <QDomDocument> <QFile>
    <QFileInfo> <QSettings> <QString> <QTimer> <QWidget>)
function(tonalyst_qt_headers target)
  target_precompile_headers(${target} PRIVATE ${TONALYST_QT_HEADERS} ${ARGN})
endfunction()

# Registers a GoogleTest program with CTest as a few shards of one process each: about SHARDS of
# them, or one per TONALYST_TEST_FILES_PER_SHARD test files, each of whole test suites (see
# TonalystTestShards.cmake), so that what a suite's tests share is made once. Both passes run
# the cases so: a sanitizer test program (some 300 MB) takes most of a second just to start, and
# in the release pass a process per case cost more than most cases themselves and built again
# for every case what the cases of a suite or program share. CTest starts the shards of
# greater COST first (a program's shards share it), so that the longest are not left for the end
# of the run. A failing shard's output names the failing test (and the test that was running when
# a sanitizer stopped the process). With -DTONALYST_TEST_SHARDS=OFF the release build registers
# every test case as a CTest test of its own instead (ctest -R runs one case by its name).
include(GoogleTest)
set(TONALYST_TEST_FILES_PER_SHARD 25 CACHE STRING "Test files per shard of a test program")
option(TONALYST_TEST_SHARDS "Run the test programs in shards also in builds without the sanitizers" ON)
set(TONALYST_TEST_SHARDS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/TonalystTestShards.cmake")
function(tonalyst_add_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS;COST" "")
  set(environment "QT_QPA_PLATFORM=offscreen")
  if(NOT TONALYST_SANITIZE AND NOT TONALYST_TEST_SHARDS)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${environment}")
    return()
  endif()
  if(arg_SHARDS)
    set(shards ${arg_SHARDS})
  else()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "_test\\.cpp$")
    list(LENGTH sources files)
    math(EXPR shards "(${files} + ${TONALYST_TEST_FILES_PER_SHARD} - 1) / ${TONALYST_TEST_FILES_PER_SHARD}")
    if(shards LESS 1)
      set(shards 1)
    endif()
  endif()
  if(NOT arg_COST)
    set(arg_COST 1)
  endif()
  # The shards are written when the program is linked, from the suites it lists.
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_shards.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${tests_file}"
    COMMAND "${CMAKE_COMMAND}" -D "TEST_TARGET=${target}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "SHARDS=${shards}" -D "COST=${arg_COST}" -D "TEST_ENVIRONMENT=${environment}"
            -D "CTEST_FILE=${tests_file}" -P "${TONALYST_TEST_SHARDS_SCRIPT}"
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_shards_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
