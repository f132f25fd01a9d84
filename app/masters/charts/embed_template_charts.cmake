# Writes OUT, a C++ source that holds every template chart of ROOT
# (resources/charts/Data1, Data2, ...) byte for byte: its kamoku.CSV,
# kamoku2.CSV and hojokamoku.CSV, for ShippedTemplateCharts()
# (template_charts.h). Run by the build whenever one of the files changes;
# OUT is rewritten only when its text changes.
cmake_minimum_required(VERSION 3.25)

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/Data*)
list(SORT folders COMPARE NATURAL)
set(arrays "")
set(entries "")
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${ROOT}/${folder} OR NOT folder MATCHES "^Data([1-9])$")
    continue()
  endif()
  set(number ${CMAKE_MATCH_1})
  set(texts "")
  foreach(file kamoku.CSV kamoku2.CSV hojokamoku.CSV)
    if(NOT EXISTS ${ROOT}/${folder}/${file})
      message(FATAL_ERROR "the template chart ${folder} has no ${file}")
    endif()
    file(READ ${ROOT}/${folder}/${file} bytes HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
    string(REPLACE "." "_" name "k${folder}_${file}")
    string(APPEND arrays "const unsigned char ${name}[] = {${bytes}};\n")
    string(APPEND texts ", Text(${name}, sizeof ${name})")
  endforeach()
  string(APPEND entries "      {${number}${texts}},\n")
endforeach()

file(WRITE ${OUT}.new "// Written by app/masters/charts/embed_template_charts.cmake from resources/charts.
#include \"app/masters/charts/template_charts.h\"

namespace app {

namespace {

std::string_view Text(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

${arrays}
}  // namespace

const std::vector<TShippedTemplateChart>& ShippedTemplateCharts() {
  static const std::vector<TShippedTemplateChart> charts = {
${entries}  };
  return charts;
}

}  // namespace app
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
