/*
 * Chooses between a script's curtain animation and the timed C++ wait, and runs the script one by
 * resuming a Lua coroutine until it returns. Each yield becomes a wait of the surrounding task, so
 * frames go on between resumes.
 */
#include "ui/TransitionBase.h"

#include <stdexcept>
#include <string>

#include "script/bind/Watchdog.h"

namespace tavimoor {

platform::Task TransitionBase::CloseCurtainAnim() { co_await platform::Seconds{CloseCurtainDuration}; }

platform::Task TransitionBase::OpenCurtainAnim() { co_await platform::Seconds{OpenCurtainDuration}; }

platform::Task TransitionBase::RunCloseCurtain() {
    if (OnCloseCurtainAnim) return RunLuaTask(OnCloseCurtainAnim, shared_from_this());
    return CloseCurtainAnim();
}

platform::Task TransitionBase::RunOpenCurtain() {
    if (OnOpenCurtainAnim) return RunLuaTask(OnOpenCurtainAnim, shared_from_this());
    return OpenCurtainAnim();
}

platform::Task RunLuaTask(bind::LuaRef function, std::shared_ptr<TransitionBase> self) {
    lua_State* L = function.state();
    if (!L) throw std::runtime_error("curtain animation: its Lua state is closed");
    lua_State* co = lua_newthread(L);
    // The reference keeps the coroutine alive while the task waits; it is released with the task.
    const bind::LuaRef thread(L, -1);
    lua_pop(L, 1);
    function.Push(co);
    if (lua_type(co, -1) != LUA_TFUNCTION) {
        lua_settop(co, 0);
        throw std::runtime_error("curtain animation: not a function");
    }
    bind::PushResult<std::shared_ptr<TransitionBase>>(co, self);
    // Only the first resume passes an argument, `self`; later ones pass none, so yield returns
    // nothing to the script.
    int nargs = 1;
    for (;;) {
        // The state can close during a wait, which would leave `co` dangling, so this is tested
        // before each resume.
        if (!thread.state()) throw std::runtime_error("curtain animation: its Lua state closed while it ran");
        int status;
        {
            const bind::ScriptCall watched(co, "curtain animation");
            status = lua_resume(co, nullptr, nargs);
        }
        if (status == LUA_OK) {
            lua_settop(co, 0);
            co_return;
        }
        if (status != LUA_YIELD) {
            std::string message = lua_type(co, -1) == LUA_TSTRING ? lua_tostring(co, -1) : "error in curtain animation";
            lua_settop(co, 0);
            throw std::runtime_error(message);
        }
        // yield(0.5) waits half a second. yield(), yield(0), a negative number or a string such as
        // "2" waits one frame. The value is read before the stack is cleared for the next resume.
        const bool timed = lua_gettop(co) >= 1 && lua_type(co, 1) == LUA_TNUMBER;
        const double seconds = timed ? lua_tonumber(co, 1) : 0;
        lua_settop(co, 0);
        nargs = 0;
        if (timed && seconds > 0) co_await platform::Seconds{seconds};
        else co_await platform::NextFrame{};
    }
}

}  // namespace tavimoor
