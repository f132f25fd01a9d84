/*
 * Builds a template chart's folder path: "/base" and 3 give "/base/Data3/", a number out of range
 * an empty string.
 */
#include "app/masters/charts/chart_records.h"

namespace app {

std::string TemplateChartFolder(const std::string& base, int number) {
  if (number < 1 || number > kTemplateChartCount) return {};
  std::string folder = base;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "Data" + std::to_string(number) + "/";
}

}  // namespace app
