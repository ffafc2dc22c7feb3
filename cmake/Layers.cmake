# Each layer is one static library whose sources are every .cpp/.h under its folder.
# Layers below ui must stay free of Qt Widgets so the program's logic runs without a screen;
# zanvo_add_layer refuses (at configure time) a headless layer that links or includes Widgets,
# and a NO_STORE layer (the widgets) that includes the store or backend headers or calls their
# accessors: screens read and write through data/.

# Fails configuration naming every file and line of `srcs` that matches `regex` (comment lines
# aside). file(STRINGS) finds the files quickly; only those are read again for line numbers.
function(zanvo_refuse_lines layer srcs regex what)
  set(found "")
  foreach(src IN LISTS srcs)
    file(STRINGS "${src}" hits REGEX "${regex}")
    if(NOT hits)
      continue()
    endif()
    file(READ "${src}" text)
    # Characters with a meaning in CMake lists would split or join lines.
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "[" "(" text "${text}")
    string(REPLACE "]" ")" text "${text}")
    string(REPLACE "\\" "/" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(line MATCHES "${regex}" AND NOT line MATCHES "^[ \t]*//")
        string(STRIP "${line}" shown)
        string(APPEND found "\n  ${src}:${number}: ${shown}")
      endif()
    endforeach()
  endforeach()
  if(found)
    message(FATAL_ERROR "${layer} ${what}:${found}")
  endif()
endfunction()

function(zanvo_add_layer name dir)
  cmake_parse_arguments(L "HEADLESS;NO_STORE" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  if(NOT srcs)
    # An empty layer still needs one translation unit to form a library.
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${stub}" "namespace { [[maybe_unused]] int zanvo_${name}_empty = 0; }\n")
    set(srcs "${stub}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  if(L_HEADLESS)
    foreach(dep IN LISTS L_DEPS)
      if(dep MATCHES "Widgets|Gui$|zanvo_ui|zanvo_features|zanvo_app")
        message(FATAL_ERROR "${name} is a headless layer and may not link ${dep}")
      endif()
    endforeach()
    foreach(src IN LISTS srcs)
      file(STRINGS "${src}" bad REGEX "#include[ \t]*[<\"](QtWidgets|QWidget|QApplication|QtGui|QPainter|QMainWindow|QLabel|QPushButton|QDialog)")
      if(bad)
        message(FATAL_ERROR "${src} is in a headless layer and includes a GUI header: ${bad}")
      endif()
    endforeach()
  endif()
  if(L_NO_STORE)
    zanvo_refuse_lines(${name} "${srcs}"
      "#include[ \t]*[<\"]platform/(db|backend)/|(^|[^A-Za-z0-9_.>])(localStore|hasLocalStore|backend|powerSync)\\(\\)"
      "may not include the store or backend headers nor call their accessors (use data/)")
  endif()
endfunction()
