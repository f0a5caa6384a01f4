# Run as a script (cmake -DOUT=<file> -DDIR=<folder> -P ZktEmbedMachines.cmake):
# writes the C++ table of the named machines, one entry per <name>.topology
# in DIR, sorted by name, each file's text kept whole in a raw string. The
# output names no path, so a clone elsewhere compiles the same text.
file(GLOB files ${DIR}/*.topology)
list(SORT files)
set(delimiter "zkt_machine")
set(entries "")
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME_WE)
  if(NOT name MATCHES "^[a-z0-9][a-z0-9_-]*$")
    message(FATAL_ERROR "${file}: a machine's name is lower-case letters, digits, '-' and '_'")
  endif()
  file(READ ${file} text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file}: holds the text that ends its raw string")
  endif()
  string(APPEND entries "    {\"${name}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()
set(content "// Generated from sim/machines/*.topology; edit those files instead.
#include \"sim/core/named_machines.h\"

namespace zkt::sim {

static const NamedMachine kMachines[] = {
${entries}};

std::span<const NamedMachine> NamedMachines()
{
    return kMachines;
}

} // namespace zkt::sim
")
file(WRITE ${OUT} "${content}")
