// The helpers everything uses: files, text and time helpers (with the view functions for
// pointers, effects, animations and layers), the log facade, the endpoint list GameMain hands
// out, and the two-level text map.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileHelper.h"
#include "base/Helper.h"
#include "base/IPConfig.h"
#include "base/Logger.h"
#include "base/MultiKeyDictionary.h"
#include "platform/scene/Animation.h"
#include "platform/world/GameObject.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

namespace {

// Turns a list of views into strings that own their text. The GetLines binding passes a member of
// a temporary, which lives until the end of that expression, so the copy has to be made within it.
template <class Views>
std::vector<std::string> copyAll(const Views& views) {
    return {views.begin(), views.end()};
}

// Logger takes any value and writes its text form, as tostring would.
template <void (*Write)(std::string_view)>
int logAny(lua_State* L) {
    // Log() with no argument raises a Lua error here, while Log(nil) passes and writes "nil".
    luaL_checkany(L, 1);
    size_t len = 0;
    // Honours a __tostring metamethod and leaves the resulting string on the stack, which keeps
    // the text alive while Write reads it. The length comes back separately, so text with embedded
    // zero bytes is passed on whole.
    const char* text = luaL_tolstring(L, 1, &len);
    Write(std::string_view(text, len));
    return 0;
}

// Bound raw so that the test gets the stack slot itself, with no conversion to a C++ type first.
// The returned 1 is the number of results, not the answer.
int isNull(lua_State* L) {
    lua_pushboolean(L, bind::IsNullObject(L, 1));
    return 1;
}

}  // namespace

void RegisterBase(bind::Module& host) {
    // Named so that it lives until the function returns; a temporary would be destroyed before the
    // first class is registered.
    const bind::FiniteNumbers finite(host);
    host.Class<FileHelper>("FileHelper")
        .StaticFunction("WriteFile", [](const std::string& fileName, const std::string& fileS) { FileHelper::WriteFile(fileName, fileS); })
        .StaticFunction("WriteFile", [](const std::string& fileName, const std::vector<uint8_t>& fileData) {
            // The byte list is viewed in place, not copied, and its size is given explicitly, so
            // zero bytes do not end the text and an empty list gives a view of length 0.
            FileHelper::WriteFile(fileName, std::string_view(reinterpret_cast<const char*>(fileData.data()), fileData.size()));
        })
        .StaticFunction("ReadFile", &FileHelper::ReadFile)
        .StaticFunction("DeleteFile", &FileHelper::DeleteFile)
        .StaticFunction("HasFile", &FileHelper::HasFile);

    host.Class<Helper>("Helper")
        .StaticFunction("SaveFile", [](const std::string& path, const std::string& data) { Helper::SaveFile(path, data); })
        .StaticFunction("LoadFile", &Helper::LoadFile)
        .StaticFunction("GetFiles", [](const std::string& path, const std::string& pattern) { return Helper::GetFiles(path, pattern); })
        .StaticFunction("GetLines", [](std::string_view s) { return copyAll(Helper::GetLines(s).items); })
        .StaticFunction("GetCells", [](std::string_view s) { return copyAll(Helper::GetCells(s)); })
        .StaticFunction("Parse", &Helper::Parse)
        .StaticFunction("TimeShow1", bind::Overload<std::string(int32_t)>(&Helper::TimeShow1))
        .StaticFunction("GetSystemUptimeInSecond", &Helper::GetSystemUptimeInSecond)
        .RawStaticFunction("IsNull", &bind::Guarded<isNull>)
        .Constant("minuteSeconds", Helper::minuteSeconds)
        .Constant("hourSeconds", Helper::hourSeconds)
        .Constant("daySeconds", Helper::daySeconds)
        // The view functions: the pointer over the UI, effects, animations and layers.
        .StaticFunction("IsPointerOverUIObject", &Helper::IsPointerOverUIObject)
        .StaticFunction("DestroyEffect", &Helper::DestroyEffect)
        .StaticFunction("PlayEffect", &Helper::PlayEffect)
        .StaticFunction("StopEffect", &Helper::StopEffect)
        .StaticFunction("GetAnimationState", &Helper::GetAnimationState)
        .StaticFunction("PlaySpriteAlphaAnim", &Helper::PlaySpriteAlphaAnim)
        .StaticFunction("SetLayer", &Helper::SetLayer);

    // The writer is a template argument, so each of the three names gets its own plain function
    // and needs no captured state.
    host.Class<Logger>("Logger")
        .RawStaticFunction("Log", &bind::Guarded<logAny<&Logger::Log>>)
        .RawStaticFunction("LogWarning", &bind::Guarded<logAny<&Logger::LogWarning>>)
        .RawStaticFunction("LogError", &bind::Guarded<logAny<&Logger::LogError>>)
        .Constant("Open_Log", Logger::Open_Log);

    // Reached reflectively by scripts that pick an endpoint from GameMain.IpCfg.
    host.Class<IPDetail>("IPDetail").Field("name", &IPDetail::name).Field("ip", &IPDetail::ip).Field("port", &IPDetail::port);
    host.Class<IPConfig>("IPConfig")
        .Constructor<>()
        .Function("Add", &IPConfig::Add)
        .Function("GetIP", [](const IPConfig& c, int32_t idx) { return c.GetIP(idx); })
        .Function("GetIP", [](const IPConfig& c, const std::string& name) -> std::shared_ptr<IPDetail> {
            const IPDetail* d = c.GetIP(name);
            // Scripts get a copy of the entry: setting port on it leaves the list unchanged, and
            // the copy stays valid if the list changes later. A null lookup result is passed on as
            // a null pointer.
            return d ? std::make_shared<IPDetail>(*d) : nullptr;
        })
        .Function("GetDescription_AllIp", &IPConfig::GetDescription_AllIp)
        .Property("Count", [](const IPConfig& c) { return static_cast<int32_t>(c.detailList.size()); });

    // Reached reflectively: the two-level map as scripts use it, with text keys and values.
    using Dictionary = MultiKeyDictionary<std::string, std::string, std::string>;
    // Count and Remove work on the outer key only. After Set("a", "x", "1") and Set("a", "y", "2")
    // Count is 1, and Remove("a") drops both texts and returns true; a second Remove("a") returns
    // false. Set replaces a text already stored under the same two keys.
    host.Reflect<Dictionary>("MultiKeyDictionary")
        .Constructor<>()
        .Function("ContainsKey", &Dictionary::ContainsKey)
        .Function("Get", [](const Dictionary& d, const std::string& k1, const std::string& k2) -> std::optional<std::string> {
            // Looks up with find because operator[] would add an empty inner map for an unknown
            // k1, and a plain read would then raise Count.
            auto outer = d.find(k1);
            if (outer == d.end()) return std::nullopt;
            auto inner = outer->second.find(k2);
            return inner == outer->second.end() ? std::nullopt : std::optional<std::string>(inner->second);
        })
        .Function("Set", [](Dictionary& d, const std::string& k1, const std::string& k2, const std::string& v) { d[k1][k2] = v; })
        .Function("Remove", [](Dictionary& d, const std::string& k1) { return d.erase(k1) != 0; })
        .Property("Count", [](const Dictionary& d) { return static_cast<int32_t>(d.size()); });
}

}  // namespace tavimoor::surface
