#pragma once
// Analytics: events of a category and action, or of category, action, label and value, sent
// only while the tracker runs. start() with a tracking identifier starts it; start("") stops it.
#include <filesystem>
#include <string>
#include <vector>

namespace plat::services {

struct AnalyticsEvent {
  std::string category;
  std::string action;
  std::string label;
  double value = 0;
  bool hasLabelAndValue = false;

  bool operator==(const AnalyticsEvent&) const = default;
};

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void start(const std::string& trackingId) = 0;
  virtual bool started() const = 0;
  virtual void event(const std::string& category, const std::string& action) = 0;
  virtual void event(const std::string& category, const std::string& action,
                     const std::string& label, double value) = 0;
};

// Desktop: each event is one JSON line in "analytics.log" in the data directory, written only
// while started ({"category", "action"} and, for the long form, "label" and "value").
class DesktopAnalytics final : public Analytics {
 public:
  static constexpr const char* kLogFile = "analytics.log";

  explicit DesktopAnalytics(std::filesystem::path dataDir) : dir_(std::move(dataDir)) {}

  void start(const std::string& trackingId) override { trackingId_ = trackingId; }
  bool started() const override { return !trackingId_.empty(); }
  void event(const std::string& category, const std::string& action) override;
  void event(const std::string& category, const std::string& action, const std::string& label,
             double value) override;

  // The events in the log, oldest first (lines that do not read as events are skipped).
  std::vector<AnalyticsEvent> events() const;

 private:
  void write(const AnalyticsEvent& e);
  std::filesystem::path dir_;
  std::string trackingId_;
};

// Test double: keeps the events that a started tracker would send.
class FakeAnalytics final : public Analytics {
 public:
  void start(const std::string& trackingId) override {
    trackingId_ = trackingId;
    starts.push_back(trackingId);
  }
  bool started() const override { return !trackingId_.empty(); }
  void event(const std::string& category, const std::string& action) override {
    if (started()) events.push_back({category, action, "", 0, false});
  }
  void event(const std::string& category, const std::string& action, const std::string& label,
             double value) override {
    if (started()) events.push_back({category, action, label, value, true});
  }

  std::vector<AnalyticsEvent> events;
  std::vector<std::string> starts;

 private:
  std::string trackingId_;
};

}  // namespace plat::services
