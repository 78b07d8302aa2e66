# Texts that name the maker of a profile are neutral here and set in this one place.
set(TONALYST_VENDOR "Velm" CACHE STRING "Vendor folder name used by settings and the registry stand-in")
set(TONALYST_CREATOR_DEFAULT "Tonalyst" CACHE STRING "Default creator text of measurement files")
set(TONALYST_COPYRIGHT_DEFAULT "No copyright, use freely" CACHE STRING "Default profile copyright text")

# Unity build: the engine core and each test program compile their sources in batches, which
# parses the shared headers once per batch instead of once per file. File-local names must
# therefore be unique across the files of a target (anonymous-namespace helpers named after
# their file, no file-scope "using namespace", file-local macros #undef'd at the end).
# A file that cannot follow that rule opts out of the batches, next to the target's sources:
#   set_source_files_properties(path/File.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# Configure with -DTONALYST_UNITY_BUILD=OFF to compile every file on its own (to find a clash).
option(TONALYST_UNITY_BUILD "Compile the engine core and the test programs in batches" ON)
set(TONALYST_UNITY_BATCH_SIZE 12 CACHE STRING "Source files per unity batch")
function(tonalyst_unity_build target)
  if(TONALYST_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TONALYST_UNITY_BATCH_SIZE})
  endif()
endfunction()
