/*
 * Turns analytics calls into JSON lines appended to a log, and reads that log back as events. Both
 * event() forms build an AnalyticsEvent and hand it to write(), which drops it while the tracker
 * is stopped. events() goes to the file alone, so it works while stopped and also returns what
 * earlier runs logged.
 */
#include "platform/services/analytics.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/json_read.h"
#include "platform/services/data_dir.h"

namespace plat::services {

using nlohmann::json;

void DesktopAnalytics::event(const std::string& category, const std::string& action) {
  write({category, action, "", 0, false});
}

void DesktopAnalytics::event(const std::string& category, const std::string& action,
                             const std::string& label, double value) {
  write({category, action, label, value, true});
}

void DesktopAnalytics::write(const AnalyticsEvent& e) {
  if (!started()) return;
  json line{{"category", e.category}, {"action", e.action}};
  // The flag decides, not the content: a long-form event with label "" and value 0 still writes
  // both keys.
  if (e.hasLabelAndValue) {
    line["label"] = e.label;
    line["value"] = e.value;
  }
  // Texts that are not valid UTF-8 are written with replacement characters, never dropped.
  datadir::append(dir_ / kLogFile,
                  line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
}

std::vector<AnalyticsEvent> DesktopAnalytics::events() const {
  std::vector<AnalyticsEvent> out;
  auto text = datadir::read(dir_ / kLogFile);
  if (!text) return out;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    const json j = plat::readJson(line).value;
    if (!j.is_object() || !j.contains("category") || !j["category"].is_string() ||
        !j.contains("action") || !j["action"].is_string())
      continue;
    AnalyticsEvent e{j["category"].get<std::string>(), j["action"].get<std::string>(), "", 0, false};
    // A text label marks the long form. A NaN value is dumped as null, so it reads back as 0.
    if (j.contains("label") && j["label"].is_string()) {
      e.label = j["label"].get<std::string>();
      e.value = j.contains("value") && j["value"].is_number() ? j["value"].get<double>() : 0;
      e.hasLabelAndValue = true;
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace plat::services
