#pragma once
// A scene transition's curtain: the closing and opening animations (frame tasks) and the flag with
// which scripts say that the new scene's data is ready. The base curtain is invisible: it only
// waits the two durations.
//
// Scripts may supply the animations as Lua functions (OnCloseCurtainAnim / OnOpenCurtainAnim).
// Such a function runs as a frame task inside a Lua coroutine, with the transition object as its
// argument: coroutine.yield() waits for the next frame, coroutine.yield(s) waits s seconds of game
// time, and the animation ends when the function returns; an error it raises ends the transition
// like a failing callback. A function set here is used instead of the C++ animation of any
// transition kind.
#include <memory>

#include "platform/core/Object.h"
#include "platform/world/GameObject.h"
#include "platform/world/Task.h"
#include "script/bind/Runtime.h"

namespace tavimoor {

class TransitionBase : public std::enable_shared_from_this<TransitionBase> {
public:
    TransitionBase() = default;
    virtual ~TransitionBase() = default;

    // The curtain instance of the running transition (kinds that show one).
    platform::Ref<platform::GameObject> transitionGo;
    float CloseCurtainDuration = 0;
    float OpenCurtainDuration = 0;
    bool dataReadyFlag = true;

    // Script animations (empty, or a Lua function).
    bind::LuaRef OnCloseCurtainAnim;
    bind::LuaRef OnOpenCurtainAnim;

    // Cover and uncover the screen; the base versions wait CloseCurtainDuration and
    // OpenCurtainDuration seconds of game time.
    virtual platform::Task CloseCurtainAnim();
    virtual platform::Task OpenCurtainAnim();

    // What a transition runs: the script animation when one is set, else the virtual one.
    platform::Task RunCloseCurtain();
    platform::Task RunOpenCurtain();
};

// Runs a Lua function as a frame task in a coroutine of its own (see the top of this file), with
// `self` pushed as its one argument. An error raised by the function ends the task with
// std::runtime_error carrying the message; so does a state closed while it waits.
platform::Task RunLuaTask(bind::LuaRef function, std::shared_ptr<TransitionBase> self);

}  // namespace tavimoor
