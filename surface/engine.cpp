// Engine-side types the scripts need: the application, frame time, the settings store, scene
// objects and components, and text assets.
#include "platform/io/Assets.h"
#include "platform/io/SettingsStore.h"
#include "platform/scene/Grid.h"
#include "platform/scene/VideoPlayer.h"
#include "platform/world/Application.h"
#include "platform/world/Behaviour.h"
#include "platform/world/Component.h"
#include "platform/world/GameObject.h"
#include "platform/world/Time.h"
#include "platform/world/Transform.h"
#include "platform/world/World.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

void RegisterEngine(bind::Module& host) {
    using namespace platform;

    // On POSIX systems only the low eight bits of the status reach a waiting parent process, so
    // 256 would arrive as 0 and look like success. The check therefore rejects 256 and -1 with an
    // error, before Application::Quit is called, and lets 0 and 255 through.
    host.Class<Application>("Application")
        .StaticFunction("Quit", [](std::optional<int32_t> status) {
            // The process's exit status: what the operating system can carry.
            if (status && (*status < 0 || *status > 255)) throw std::runtime_error("Application.Quit: the exit status must be 0 to 255");
            // A call without a status quits with 0.
            Application::Quit(status.value_or(0));
        })
        .StaticProperty("targetFrameRate", [] { return Application::targetFrameRate(); },
                        [](int32_t fps) { Application::SetTargetFrameRate(fps); });

    // timeScale is the only member with a setter; the rest can only be read.
    host.Class<Time>("Time")
        .StaticProperty("deltaTime", [] { return Time::deltaTime(); })
        .StaticProperty("unscaledDeltaTime", [] { return Time::unscaledDeltaTime(); })
        .StaticProperty("time", [] { return Time::time(); })
        .StaticProperty("unscaledTime", [] { return Time::unscaledTime(); })
        .StaticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); })
        .StaticProperty("frameCount", [] { return Time::frameCount(); })
        .StaticProperty("fixedDeltaTime", [] { return Time::fixedDeltaTime(); })
        .StaticProperty("timeScale", [] { return Time::timeScale(); }, [](double scale) { Time::SetTimeScale(scale); });

    // GetInt without a default passes 0, so GetInt("k") and GetInt("k", 0) are the same call. The
    // bindings that set and delete do not call Save themselves; it is bound as a step of its own.
    host.Class<SettingsStore>("SettingsStore")
        .StaticFunction("HasKey", [](const std::string& k) { return SettingsStore::HasKey(k); })
        .StaticFunction("GetInt", [](const std::string& k, std::optional<int32_t> def) { return SettingsStore::GetInt(k, def.value_or(0)); })
        .StaticFunction("SetInt", [](const std::string& k, int32_t v) { SettingsStore::SetInt(k, v); })
        .StaticFunction("GetString", [](const std::string& k, std::optional<std::string> def) {
            // An omitted default becomes an empty string, so the store is handed a real string in
            // both cases.
            return SettingsStore::GetString(k, def.value_or(std::string()));
        })
        .StaticFunction("SetString", [](const std::string& k, const std::string& v) { SettingsStore::SetString(k, v); })
        .StaticFunction("DeleteKey", [](const std::string& k) { SettingsStore::DeleteKey(k); })
        .StaticFunction("DeleteAll", [] { SettingsStore::DeleteAll(); })
        .StaticFunction("Save", [] { SettingsStore::Save(); });

    // Destroy without a delay passes 0. It is static and takes the object as its first argument,
    // and since its parameter is the base type it covers game objects, components and assets
    // alike, whereas DontDestroyOnLoad takes game objects only.
    host.Class<Object>("Object")
        .Property("name", [](const Object& o) { return o.name(); }, [](Object& o, const std::string& n) { o.setName(n); })
        .Function("GetInstanceID", [](const Object& o) { return o.instanceId(); })
        .StaticFunction("Destroy", [](Object* o, std::optional<double> delay) { World::Destroy(o, delay.value_or(0)); })
        .StaticFunction("DontDestroyOnLoad", [](GameObject* o) { World::DontDestroyOnLoad(o); });

    // An object created without a name is called "GameObject". activeSelf and activeInHierarchy
    // have no setters, so scripts change the state through SetActive. transform returns the
    // address of the object's own transform, so a script that moves it moves the object itself and
    // not a copy.
    host.Class<GameObject>("GameObject")
        .Base<Object>()
        .Constructor([](std::optional<std::string> name) { return GameObject::Create(name.value_or("GameObject")); })
        .StaticFunction("Find", [](const std::string& path) { return GameObject::Find(path); })
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Function("SetActive", &GameObject::SetActive)
        .Field("layer", &GameObject::layer)
        .Property("transform", [](const GameObject& g) -> Transform* { return &g.transform(); })
        .Function("GetComponent", [](const GameObject& g, const std::string& type) { return g.GetComponent(type); })
        // By the type name templates use; an unknown name is an error, not a silent nil.
        .Function("AddComponent", [](GameObject& g, const std::string& type) {
            Component* c = g.AddComponent(type);
            // Without this a misspelled type name would only show up later, when the script uses
            // the result. GetComponent above passes on whatever the lookup gives and raises no
            // error of its own.
            if (c == nullptr) throw std::runtime_error("GameObject.AddComponent: no component type named " + type);
            return c;
        });

    host.Class<Component>("Component")
        .Base<Object>()
        .Property("gameObject", &Component::gameObject)
        .Property("transform", [](const Component& c) -> Transform* { return &c.transform(); });

    // enabled can be set, while isActiveAndEnabled is read-only. Types that list Behaviour as
    // their base, such as VideoPlayer, rely on this binding for both.
    host.Class<Behaviour>("Behaviour")
        .Base<Component>()
        .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);

    // The three local members are bound as stored fields, while position goes through position()
    // and SetPosition, so assigning it runs code. parent has no setter; scripts call SetParent
    // instead. childCount is converted to the same 32-bit type that GetChild takes as its index.
    host.Class<Transform>("Transform")
        .Base<Component>()
        .Property("parent", [](const Transform& t) { return t.parent(); })
        .Property("childCount", [](const Transform& t) { return static_cast<int32_t>(t.childCount()); })
        .Function("GetChild", [](const Transform& t, int32_t i) { return t.GetChild(i); })
        .Function("SetParent", [](Transform& t, Transform* parent) { t.SetParent(parent); })
        .Field("localPosition", &Transform::localPosition)
        .Field("localRotation", &Transform::localRotation)
        .Field("localScale", &Transform::localScale)
        .Property("position", [](const Transform& t) { return t.position(); },
                  [](Transform& t, const Vector3& v) { t.SetPosition(v); });

    // The base is Component and not Behaviour, so no enabled property is bound for a grid.
    host.Class<Grid>("Grid")
        .Base<Component>()
        .Field("cellSize", &Grid::cellSize)
        .Field("cellGap", &Grid::cellGap)
        .Function("CellToWorld", &Grid::CellToWorld)
        .Function("WorldToCell", &Grid::WorldToCell)
        .Function("GetCellCenterWorld", &Grid::GetCellCenterWorld)
        .Function("CellToLocal", &Grid::CellToLocal)
        .Function("LocalToCell", &Grid::LocalToCell);

    // The stand-in player: a real clock and events, no pictures (see VideoPlayer.h).
    host.Enum<VideoSource>("VideoSource", {{"VideoClip", VideoSource::VideoClip}, {"Url", VideoSource::Url}});
    // Scripts give only the length and frame rate; the other two values start at 0, and width and
    // height can be assigned through their fields afterwards. frameCount crosses as a double,
    // which holds whole numbers exactly up to 2^53.
    host.Class<VideoClip>("VideoClip")
        .Constructor([](double length, double frameRate) { return VideoClip{length, frameRate, 0, 0}; })
        .Field("length", &VideoClip::length)
        .Field("frameRate", &VideoClip::frameRate)
        .Field("width", &VideoClip::width)
        .Field("height", &VideoClip::height)
        .Property("frameCount", [](const VideoClip& c) { return static_cast<double>(c.frameCount()); });
    // isPrepared, isPlaying and isPaused are read-only, so scripts change the state through
    // Prepare, Play, Pause and Stop. time can be set but frame cannot, so a script that wants
    // another position has to give it as a time.
    host.Class<VideoPlayer>("VideoPlayer")
        .Base<Behaviour>()
        .Field("source", &VideoPlayer::source)
        .Field("clip", &VideoPlayer::clip)
        .Field("url", &VideoPlayer::url)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("playbackSpeed", &VideoPlayer::playbackSpeed)
        .Function("Prepare", &VideoPlayer::Prepare)
        .Function("Play", &VideoPlayer::Play)
        .Function("Pause", &VideoPlayer::Pause)
        .Function("Stop", &VideoPlayer::Stop)
        .Property("isPrepared", &VideoPlayer::isPrepared)
        .Property("isPlaying", &VideoPlayer::isPlaying)
        .Property("isPaused", &VideoPlayer::isPaused)
        .Property("time", &VideoPlayer::time, &VideoPlayer::SetTime)
        .Property("frame", &VideoPlayer::frame)
        .Property("frameCount", [](const VideoPlayer& p) { return static_cast<double>(p.frameCount()); })
        .Property("length", &VideoPlayer::length)
        .Property("width", &VideoPlayer::width)
        .Property("height", &VideoPlayer::height)
        .Field("prepareCompleted", &VideoPlayer::prepareCompleted)
        .Field("started", &VideoPlayer::started)
        .Field("loopPointReached", &VideoPlayer::loopPointReached)
        .Field("errorReceived", &VideoPlayer::errorReceived);

    // Adds no members; it is the link between Object and TextAsset in the chain of bases.
    host.Class<Asset>("Asset").Base<Object>();
    // text and bytes have no setters, so scripts read an asset's content but cannot replace it.
    host.Class<TextAsset>("TextAsset")
        .Base<Asset>()
        .Property("text", [](const TextAsset& t) { return t.text(); })
        .Property("bytes", [](const TextAsset& t) { return t.bytes(); });
}

}  // namespace tavimoor::surface
