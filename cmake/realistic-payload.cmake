# A payload of the kind products ship, made of real files from Debian
# packages (scripts/install-deps.sh installs them): five managed assemblies
# (Mono's mscorlib, System, System.Xml, System.Data, System.Core), a 1 MB XML
# file (iso-codes' ISO 639-3 table) and the fake installer as the program.
# About 17.5 MB; it compresses to about a third. Used by the end-to-end tests
# and the benchmarks (bench/README.md).
#   VELLOX_REALISTIC_ENTRIES: the entries for vellox_add_bootstrapper, empty
#   when a file is missing (the tests that need them then say so).
set(VELLOX_REALISTIC_FILES
  /usr/lib/mono/4.5/mscorlib.dll /usr/lib/mono/4.5/System.dll /usr/lib/mono/4.5/System.Xml.dll
  /usr/lib/mono/4.5/System.Data.dll /usr/lib/mono/4.5/System.Core.dll /usr/share/xml/iso-codes/iso_639-3.xml)
set(VELLOX_REALISTIC_ENTRIES "102|Tarnwick.Wizard.exe|$<TARGET_FILE:fake_installer>|")
set(id 103)
foreach(file IN LISTS VELLOX_REALISTIC_FILES)
  if(NOT EXISTS ${file})
    message(STATUS "Realistic payload left out: ${file} is missing (run scripts/install-deps.sh)")
    set(VELLOX_REALISTIC_ENTRIES)
    break()
  endif()
  # The assemblies are links into the global assembly cache: the file itself.
  get_filename_component(real ${file} REALPATH)
  get_filename_component(name ${file} NAME)
  list(APPEND VELLOX_REALISTIC_ENTRIES "${id}|${name}|${real}|")
  math(EXPR id "${id} + 1")
endforeach()
