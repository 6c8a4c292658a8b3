/*
 * Replaces the current scene by name, from a JSON document in the resources or, when there is
 * none, a registered builder. LoadScene loads at once or, inside a frame, queues the request;
 * LoadSceneAsync queues every name it finds. ProcessSceneQueue works through that queue, and both
 * routes end in SceneLoads::load, which reads and checks the document before it destroys anything.
 */
#include "platform/world/SceneManager.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/io/Resources.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"
#include "platform/world/detail/WorldLoop.h"

namespace platform {

namespace {

struct Builtins {
    std::mutex mutex;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::function<void()>, std::less<>> scenes;
};

Builtins& builtins() {
    static Builtins b;
    return b;
}

// Returns a copy taken under the lock, so the builder later runs with the mutex free and may
// itself register scenes; an unknown name gives an empty function.
std::function<void()> builtinScene(std::string_view name) {
    Builtins& b = builtins();
    std::lock_guard lock(b.mutex);
    auto it = b.scenes.find(name);
    return it == b.scenes.end() ? std::function<void()>() : it->second;
}

void logUnknown(std::string_view name) {
    Log::Error("Scene \"" + std::string(name) + "\" couldn't be loaded: the content has no such scene and none is built in.");
}

}  // namespace

struct SceneLoads {
    static void finish(AsyncOperation& op, bool ok) {
        op.done_ = true;
        op.succeeded_ = ok;
        // A failed load keeps the progress it had reached.
        op.progress_ = ok ? 1.0f : op.progress_;
    }
    static void setProgress(AsyncOperation& op, float p) { op.progress_ = p; }

    // Replaces the scene; false (and the scene unchanged) when it cannot be loaded.
    static bool load(std::string_view name) {
        std::optional<nlohmann::json> document;
        std::function<void()> builder;
        if (std::optional<std::string> bytes = Resources::ReadBytes(SceneManager::ScenePath(name))) {
            try {
                CheckJsonDepth(*bytes, SceneManager::ScenePath(name));
                document = nlohmann::json::parse(*bytes);
                if (!document->is_object() || !document->contains("objects"))
                    throw std::runtime_error("expected an object with \"objects\"");
            } catch (const std::exception& e) {
                Log::Error("Scene \"" + std::string(name) + "\" couldn't be loaded: " + e.what());
                // A broken document ends the load here; a built-in scene of the same name is not
                // tried.
                return false;
            }
        } else if (!(builder = builtinScene(name))) {
            logUnknown(name);
            return false;
        }

        detail::WorldLoop& L = detail::Loop();
        // A copy, so that changes to L.roots during the destruction do not disturb the list being
        // worked on.
        const auto roots = L.roots;
        detail::Lifecycle::DestroyRoots(roots, true);
        // Set before the objects are created, so code that runs on their creation already reads
        // the new name.
        L.activeScene = std::string(name);
        try {
            if (document) InstantiateRoots((*document)["objects"]);
            else builder();
        } catch (const std::exception& e) {
            // The old scene is gone by now, so an exception while building is logged and the load
            // still counts as done.
            Log::Exception(e.what(), "loading scene \"" + std::string(name) + "\"");
        }
        return true;
    }
};

std::string SceneManager::ScenePath(std::string_view name) {
    return "Assets/Scenes/" + std::string(name) + ".scene.json";
}

bool SceneManager::SceneExists(std::string_view name) {
    if (name.empty()) return false;
    if (builtinScene(name)) return true;
    auto file = Resources::Resolve(ScenePath(name));
    // The error_code overload reports file system errors as false instead of throwing.
    std::error_code ec;
    return file && std::filesystem::is_regular_file(*file, ec);
}

void SceneManager::LoadScene(std::string_view name, std::function<void(bool)> loaded) {
    if (!SceneExists(name)) {
        logUnknown(name);
        if (loaded) loaded(false);
        return;
    }
    World& world = World::Get();
    if (world.inFrame()) {
        // The null operation marks a plain load for ProcessSceneQueue.
        world.loop().sceneQueue.push_back({std::string(name), nullptr, 0, std::move(loaded)});
        return;
    }
    const bool ok = SceneLoads::load(name);
    if (loaded) loaded(ok);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    if (!SceneExists(name)) {
        logUnknown(name);
        SceneLoads::finish(*op, false);
        return op;
    }
    detail::Loop().sceneQueue.push_back({std::string(name), op, kAsyncLoadFrames});
    return op;
}

const std::string& SceneManager::activeSceneName() { return detail::Loop().activeScene; }

void SceneManager::RegisterBuiltinScene(std::string name, std::function<void()> build) {
    if (!build) throw std::invalid_argument("RegisterBuiltinScene: no builder for " + name);
    Builtins& b = builtins();
    std::lock_guard lock(b.mutex);
    b.scenes[std::move(name)] = std::move(build);
}

void SceneManager::UnregisterBuiltinScene(std::string_view name) {
    Builtins& b = builtins();
    std::lock_guard lock(b.mutex);
    if (auto it = b.scenes.find(name); it != b.scenes.end()) b.scenes.erase(it);
}

namespace detail {

void ProcessSceneQueue(WorldLoop& L) {
    // Plain loads all happen now, in order; an asynchronous one advances one step per frame and
    // holds back the requests behind it.
    while (!L.sceneQueue.empty()) {
        PendingScene& front = L.sceneQueue.front();
        if (!front.op) {
            // Taken out of the queue before the load, so requests queued by the load or its
            // callback are handled in this same loop.
            const std::string name = front.name;
            const std::function<void(bool)> loaded = std::move(front.loaded);
            L.sceneQueue.pop_front();
            const bool ok = SceneLoads::load(name);
            if (loaded) loaded(ok);
            continue;
        }
        if (front.framesLeft > 0) {
            --front.framesLeft;
            const int k = SceneManager::kAsyncLoadFrames;
            // With 3 frames the progress goes 0.3, 0.6, 0.9 over three calls; the fourth one may
            // load.
            SceneLoads::setProgress(*front.op, 0.9f * static_cast<float>(k - front.framesLeft) / static_cast<float>(k));
            return;
        }
        if (!front.op->allowSceneActivation) return;
        PendingScene item = std::move(front);
        L.sceneQueue.pop_front();
        // The load is evaluated as an argument, so the operation turns done only after the scene
        // was replaced or the load failed.
        SceneLoads::finish(*item.op, SceneLoads::load(item.name));
        return;
    }
}

}  // namespace detail
}  // namespace platform
