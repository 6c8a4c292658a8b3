/*
 * Gives a test a platform world that it steps through Frames, and a record of what the platform
 * logs meanwhile. SimWorld builds the world over a scratch folder named after the test and the
 * process, and takes both down again in its destructor. LogLines listens from its construction to
 * its destruction, so lines written before it exists are not in the record.
 */
#pragma once
// What the services tests share: a World on the simulated clock with a scratch data directory, and
// the platform log lines written meanwhile.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"

namespace tavimoor::test {

class LogLines {
public:
    LogLines() {
        // The listener keeps this, and the mutex member rules out copying or moving the recorder,
        // so that address holds until RemoveListener.
        token_ = platform::Log::AddListener([this](std::string_view text, std::string_view, platform::LogType type) {
            std::lock_guard l(mutex_);
            lines_.push_back({type, std::string(text)});
        });
    }
    ~LogLines() { platform::Log::RemoveListener(token_); }

    struct Line {
        platform::LogType type;
        std::string text;
    };
    std::vector<Line> lines() const {
        std::lock_guard l(mutex_);
        return lines_;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        // lines() hands back a copy made under the lock, so the walk itself holds no lock.
        for (const Line& l : lines()) out.push_back(l.text);
        return out;
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const Line& l : lines()) n += l.text == text;
        return n;
    }
    void clear() {
        std::lock_guard l(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    int token_ = 0;
};

// A fresh scratch folder under the test temp directory, removed afterwards.
inline std::filesystem::path ScratchDir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("services-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class SimWorld {
public:
    explicit SimWorld(const std::string& name, double dt = 1.0) : data(ScratchDir(name) / "data") {
        platform::Log::SetConsoleEnabled(false);
        platform::WorldOptions o;
        o.fixedDeltaTime = dt;
        o.writablePath = data;
        world = std::make_unique<platform::World>(o);
    }
    ~SimWorld() {
        // The world goes first, while its data folder is still there; the error code form keeps a
        // failed delete from throwing in a destructor.
        world.reset();
        std::error_code ec;
        std::filesystem::remove_all(data.parent_path(), ec);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->RunFrame();
    }
    template <class T, class... A>
    T* Add(const std::string& objectName, A&&... args) {
        return platform::GameObject::Create(objectName)->AddComponent<T>(std::forward<A>(args)...);
    }

    std::filesystem::path data;
    std::unique_ptr<platform::World> world;
};

}  // namespace tavimoor::test
