/*
 * Replaces the analytics libraries and the Java bridge with in-memory recorders. Each event sent
 * is kept in a list for inspection and also written as one JSON line to a journal that the
 * AppsFlyer and Facebook fakes can share. The Java side answers only the lookups that Pallino
 * makes.
 */
#include "services/analytics/SimulatedAnalytics.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/FileHelper.h"
#include "platform/core/Log.h"
#include "services/analytics/Pallino.h"

namespace tavimoor {

namespace {

std::string dumpLine(const nlohmann::ordered_json& j) {
    // Script texts are not guaranteed to be UTF-8; invalid bytes become U+FFFD instead of failing.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json toJson(const EventValues& values) {
    // Starts as an object so that an event without values is written as {} and not as null.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [k, v] : values) j[k] = v;
    return j;
}

}  // namespace

// Opens the file anew for each line, under the lock, so lines from different threads do not mix.
// Failures never reach the caller. failing_ limits the log to one warning per unbroken run of
// failures: success, failure, failure, success, failure gives two warnings.
void AnalyticsJournal::Append(const std::string& jsonLine) {
    std::lock_guard lock(mutex_);
    std::string error;
    try {
        std::ofstream out(FileHelper::FullPath(kFileName), std::ios::binary | std::ios::app);
        if (out) {
            out << jsonLine << '\n';
            // Closed before the check because buffered text may only reach the disk here, and a
            // failed flush or close sets the stream's error state.
            out.close();
        }
        if (!out) error = std::strerror(errno);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (error.empty()) {
        failing_ = false;
    } else if (!failing_) {
        failing_ = true;
        platform::Log::Warning(std::string("simulated analytics: cannot append to ") + kFileName + ": " + error);
    }
}

SimulatedAppsFlyer::SimulatedAppsFlyer(std::shared_ptr<AnalyticsJournal> journal) : journal_(std::move(journal)) {
    if (!journal_) throw std::invalid_argument("SimulatedAppsFlyer: no journal");
}

void SimulatedAppsFlyer::initSDK(const std::string& devKey, const std::optional<std::string>& appId) {
    devKey_ = devKey;
    hadAppId_ = appId.has_value();
    initialized_ = true;
}

void SimulatedAppsFlyer::startSDK() { started_ = true; }

void SimulatedAppsFlyer::sendEvent(const std::string& eventName, const EventValues& eventValues) {
    events_.push_back({eventName, eventValues});
    nlohmann::ordered_json j;
    j["service"] = "appsflyer";
    j["event"] = eventName;
    j["values"] = toJson(eventValues);
    journal_->Append(dumpLine(j));
}

SimulatedFacebook::SimulatedFacebook(std::shared_ptr<AnalyticsJournal> journal) : journal_(std::move(journal)) {
    if (!journal_) throw std::invalid_argument("SimulatedFacebook: no journal");
}

void SimulatedFacebook::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
    ++initCalls_;
    onHideGame_ = std::move(onHideGame);
    if (!failInit_) initialized_ = true;
    // Called even when failInit_ left the client uninitialised, which sends
    // FaceBook::onInitComplete down its failure branch. It runs before Init returns.
    if (onInitComplete) onInitComplete();
}

void SimulatedFacebook::HideGame(bool isGameShown) {
    if (onHideGame_) onHideGame_(isGameShown);
}

void SimulatedFacebook::LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                                    const AppEventParameters& parameters) {
    events_.push_back({logEvent, valueToSum, parameters});
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& [k, v] : parameters) {
        // Visiting the variant keeps the JSON type: true is written as true, and the text "5" as
        // "5".
        std::visit([&, key = k](const auto& x) { values[key] = x; }, v);
    }
    nlohmann::ordered_json j;
    j["service"] = "facebook";
    j["event"] = logEvent;
    // An absent value is written as null, so the field is present in each Facebook line.
    j["valueToSum"] = valueToSum ? nlohmann::ordered_json(*valueToSum) : nlohmann::ordered_json(nullptr);
    j["values"] = std::move(values);
    journal_->Append(dumpLine(j));
}

namespace {

class SimulatedActivity final : public JavaObject {};

class SimulatedPlayerClass final : public JavaClass {
public:
    std::shared_ptr<JavaObject> GetStaticObject(const std::string& name) override {
        if (name != "currentActivity") return nullptr;
        return activity_;
    }

private:
    // Made once per class object, so repeated lookups on the same class return the same activity.
    std::shared_ptr<JavaObject> activity_ = std::make_shared<SimulatedActivity>();
};

}  // namespace

std::shared_ptr<JavaClass> SimulatedJavaBridge::FindClass(const std::string& className) {
    // Recorded before the name is checked, so failed lookups are listed too.
    lookups_.push_back(className);
    if (className != Pallino::kPlayerClassName) return nullptr;
    return std::make_shared<SimulatedPlayerClass>();
}

}  // namespace tavimoor
