# Generates the typed text accessors from src/i18n/data/*.json at build time and adds them to
# the i18n layer. The generator refuses (fails the build) when the language files disagree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(zanvo_i18n_generate target)
  set(data "${PROJECT_SOURCE_DIR}/src/i18n/data")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/generated_i18n")
  set(gen "${PROJECT_SOURCE_DIR}/tools/i18n/gen_strings.py")
  set(outputs
    "${out}/i18n/Sections.g.h"
    "${out}/i18n/Sections.g.cpp"
    "${out}/i18n/Catalogue_en.g.cpp"
    "${out}/i18n/Catalogue_ur.g.cpp"
    "${out}/i18n/Catalogue_ur_Latn.g.cpp")
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND Python3::Interpreter "${gen}" --data "${data}" --out "${out}"
    DEPENDS "${gen}" "${data}/en.json" "${data}/ur.json" "${data}/ur_Latn.json"
    COMMENT "Generating text catalogues"
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PUBLIC "${out}")
endfunction()
