# QScintilla built from Debian's source package (scripts/bootstrap fetches and unpacks it
# with third_party/qscintilla/fetch): only the Scintilla core and the Qt layer that
# QsciScintillaBase needs, as a static library, with our patches and our files
# (third_party/qscintilla/src/). QScintilla::QScintilla names it for the rest of the build.
#
# vemlo_qscintilla_debian is the same component from the same source without our patches
# and files, for the benchmarks' side-by-side figures only; nothing else links it.

set(QSCINTILLA_SOURCE_ROOT "${CMAKE_BINARY_DIR}/third_party/qscintilla" CACHE PATH
    "Where third_party/qscintilla/fetch unpacked QScintilla's source")
set(_qsci_patched "${QSCINTILLA_SOURCE_ROOT}/patched")
set(_qsci_debian "${QSCINTILLA_SOURCE_ROOT}/debian")
if(NOT EXISTS "${_qsci_patched}/.vemlo-patches")
  message(FATAL_ERROR "QScintilla's source is not unpacked in ${QSCINTILLA_SOURCE_ROOT}: "
                      "run scripts/bootstrap (or third_party/qscintilla/fetch ${QSCINTILLA_SOURCE_ROOT})")
endif()
# A fresh fetch (new patches) configures again, so the file lists below stay right.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_qsci_patched}/.vemlo-patches")

find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)

set(_qsci_core
  AutoComplete CallTip CaseConvert CaseFolder CellBuffer CharClassify ContractionState DBCS
  Decoration Document EditModel EditView Editor Indicator KeyMap LineMarker MarginView PerLine
  PositionCache RESearch RunStyles ScintillaBase Selection Style UniConversion ViewStyle XPM)
set(_qsci_qt
  qsciscintillabase ScintillaQt PlatQt SciClasses ListBoxQt InputMethod SciAccessibility)
set(_qsci_moc_headers Qsci/qsciscintillabase.h ScintillaQt.h SciClasses.h)

# ARGN: our files, and the component's own Qt-layer files they take the place of
# (REPLACES name...).
function(vemlo_add_qscintilla name root)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "REPLACES")
  set(qt_files ${_qsci_qt})
  if(arg_REPLACES)
    list(REMOVE_ITEM qt_files ${arg_REPLACES})
  endif()
  set(sources)
  foreach(f ${_qsci_core})
    list(APPEND sources "${root}/scintilla/src/${f}.cpp")
  endforeach()
  list(APPEND sources "${root}/scintilla/lexlib/CharacterCategory.cpp"
                      "${root}/scintilla/lexlib/CharacterSet.cpp")
  foreach(f ${qt_files})
    list(APPEND sources "${root}/src/${f}.cpp")
  endforeach()
  foreach(h ${_qsci_moc_headers})
    list(APPEND sources "${root}/src/${h}")
  endforeach()
  add_library(${name} STATIC ${sources} ${arg_UNPARSED_ARGUMENTS}
              "${CMAKE_SOURCE_DIR}/third_party/qscintilla/src/base_only.cpp")
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/third_party/qscintilla/src")
  # Not SYSTEM: ahead of the Qt folders, where a system copy of the headers may be.
  target_include_directories(${name} PUBLIC "${root}/src")
  target_include_directories(${name} PRIVATE
    "${root}/scintilla/include" "${root}/scintilla/src" "${root}/scintilla/lexlib")
  target_compile_definitions(${name} PRIVATE SCINTILLA_QT INCLUDE_DEPRECATED_FEATURES)
  # Its own code, compiled as its authors do: no warnings of ours.
  target_compile_options(${name} PRIVATE -w)
  target_link_libraries(${name} PUBLIC Qt6::Widgets Qt6::PrintSupport)
  set_target_properties(${name} PROPERTIES AUTOMOC ON POSITION_INDEPENDENT_CODE ON)
endfunction()

file(GLOB _qsci_ours CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/third_party/qscintilla/src/vemlo_*.cpp")
# vemlo_accessible.cpp is the accessible text: SciAccessibility.cpp is left out.
vemlo_add_qscintilla(vemlo_qscintilla "${_qsci_patched}" ${_qsci_ours} REPLACES SciAccessibility)
# Our files' headers (vemlo_*.h) are the Edit control's and the tests' to include too.
target_include_directories(vemlo_qscintilla PUBLIC "${CMAKE_SOURCE_DIR}/third_party/qscintilla/src")
add_library(QScintilla::QScintilla ALIAS vemlo_qscintilla)

vemlo_add_qscintilla(vemlo_qscintilla_debian "${_qsci_debian}")
set_target_properties(vemlo_qscintilla_debian PROPERTIES EXCLUDE_FROM_ALL ON)
