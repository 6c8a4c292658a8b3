#include "platform/core/RunContext.h"

#include <atomic>
#include <stdexcept>

namespace platform {

namespace {
void keepNothing(void*) {}
}  // namespace

RunContext::RunContext() {
    if (current_ != nullptr) throw std::logic_error("a platform World already exists");
    current_ = this;
}

RunContext::~RunContext() {
    Clear();
    current_ = nullptr;
}

void RunContext::refuseNoWorld() { throw std::logic_error("no platform World exists"); }

std::size_t RunContext::NextSlotId() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

void RunContext::refuseSecond() { throw std::logic_error("RunContext: that state exists already in this run"); }

void RunContext::adopt(std::size_t id, Holder holder) {
    while (slots_.size() <= id) {
        slots_.emplace_back(nullptr, &keepNothing);
        dozing_.push_back(false);
    }
    if (slots_[id]) refuseSecond();
    slots_[id] = std::move(holder);
    dozing_[id] = false;
    created_.push_back(id);
    if (onChange_ != nullptr) onChange_(hookData_);
}

void RunContext::setDozing(std::size_t id, bool dozing) {
    if (!Has(id) || static_cast<bool>(dozing_[id]) == dozing) return;
    dozing_[id] = dozing;
    if (onChange_ != nullptr) onChange_(hookData_);
}

void RunContext::Clear() {
    // A destructor may look up other slots (or, rarely, make one): each slot is taken out of its
    // place before it is destroyed, and anything made meanwhile goes in a later round.
    while (!created_.empty()) {
        const std::size_t id = created_.back();
        created_.pop_back();
        Holder gone = std::move(slots_[id]);
        slots_[id] = Holder(nullptr, &keepNothing);
        gone.reset();
    }
}

}  // namespace platform
