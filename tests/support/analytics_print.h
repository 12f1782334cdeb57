#pragma once
// Analytics events as a failed expectation prints them: {category, action[, label, value]}.
#include <ostream>

#include "platform/services/analytics.h"

namespace plat::services {
inline void PrintTo(const AnalyticsEvent& e, std::ostream* os) {
  *os << "{" << e.category << ", " << e.action;
  if (e.hasLabelAndValue) *os << ", " << e.label << ", " << e.value;
  *os << "}";
}
}  // namespace plat::services
