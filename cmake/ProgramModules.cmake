# Modules of the programs (modules/ProgramModule.h), loaded with dlopen on first use.

# A module: a shared object without the "lib" prefix that exports only its entry point `entry`,
# installed in the programs' private module folder.
function(tavrel_add_module target entry)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # Nothing else is exported, not even what the static libraries and the templates bring in.
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global: ${entry};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  # Every symbol resolved at link time (the sanitizers' runtimes come from the program instead).
  if(NOT TAVREL_SANITIZE AND NOT TAVREL_FUZZ)
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
  # A private folder: no SONAME, no shared-library package rules.
  install(TARGETS ${target} LIBRARY DESTINATION ${TAVREL_MODULE_DIR})
endfunction()

# Gives `target` (the programs' side of `module`) the generated header `header`, which defines
# `prefix`_PLACES: the initialiser of the module's ModulePlaces (modules/ProgramModule.h), installed
# and in this build tree. Whatever links `target` gets the module built too.
function(tavrel_module_places target module header prefix)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/${header} CONTENT
"#pragma once
// Where ${module} is, installed and in this build tree: written by CMake.
#define ${prefix}_PLACES {\"$<TARGET_FILE_NAME:${module}>\", \"${TAVREL_MODULE_FROM_BINDIR}\", \\
    \"${TAVREL_BUILD_TREE}\", \"$<TARGET_FILE:${module}>\"}
")
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
  add_dependencies(${target} ${module})
endfunction()
