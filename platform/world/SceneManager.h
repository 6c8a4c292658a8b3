#pragma once
// Scenes by name. A scene comes from the packaged resources, as the document
// "Assets/Scenes/<name>.scene.json" = {"objects": [<object>, ...]} (objects as in Template.h), or,
// when the content has no such document, from a built-in scene builder registered by the host.
//
// Loading replaces the scene: every root object not kept with DontDestroyOnLoad is destroyed
// (OnDisable/OnDestroy), then the new scene's objects are created (Awake/OnEnable; Start in the
// next frame). Called inside a frame, LoadScene takes effect at the end of that frame (after the
// frame's destructions); called between frames, at once. An unknown scene (or a scene document
// that cannot be read) logs an Error and leaves the current scene as it is.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A scene load in progress: progress rises over a few frames to 0.9, and the scene is loaded at
// the end of the frame after that (or later, while allowSceneActivation is false).
class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return progress_; }
    // False when the load failed (unknown scene); isDone is then true.
    bool succeeded() const { return succeeded_; }
    bool allowSceneActivation = true;

private:
    friend struct SceneLoads;
    bool done_ = false;
    bool succeeded_ = false;
    float progress_ = 0;
};

class SceneManager {
public:
    static constexpr int kAsyncLoadFrames = 3;

    // `loaded`, when given, runs right after the load took effect (at once between frames, else
    // at the end of the frame, before anything else sees the new scene), with false when the
    // scene could not be loaded.
    static void LoadScene(std::string_view name, std::function<void(bool loaded)> loaded = {});
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    // The name of the last scene loaded ("" before the first load).
    static const std::string& activeSceneName();
    // True when a scene of that name exists in the content or among the built-in scenes.
    static bool SceneExists(std::string_view name);
    // The project path of a scene's document.
    static std::string ScenePath(std::string_view name);

    // Built-in scenes: process-wide code, like component types; registering again replaces.
    static void RegisterBuiltinScene(std::string name, std::function<void()> build);
    static void UnregisterBuiltinScene(std::string_view name);
};

}  // namespace platform
