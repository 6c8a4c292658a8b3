/*
 * Each construction, cloning included, draws its id from one atomic counter, so objects built on
 * different threads get separate ids.
 */
#include "platform/core/Object.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<int32_t> nextInstanceId{1};
}

Object::Object(std::string name) : name_(std::move(name)), instanceId_(nextInstanceId++) {}

Object::Object(const Object& other)
    : std::enable_shared_from_this<Object>(), name_(other.name_), instanceId_(nextInstanceId++) {}

Object::~Object() = default;

}  // namespace platform
