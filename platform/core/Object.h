#pragma once
// The root of every engine object. Engine objects are owned through std::shared_ptr; a script or a
// host component that still holds one after the object was destroyed keeps a valid value that
// compares equal to null (see IsAlive / Ref), which is what Helper.IsNull tests.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int32_t instanceId() const { return instanceId_; }
    bool destroyed() const { return destroyed_; }

    // Marks the object destroyed at once. Scene objects normally go through World::Destroy, which
    // defers this to the end of the frame and runs the life-cycle callbacks first.
    void markDestroyed() { destroyed_ = true; }

protected:
    explicit Object(std::string name = {});
    // For clones: the same name, a new instance id, not destroyed.
    Object(const Object& other);

private:
    std::string name_;
    int32_t instanceId_;
    bool destroyed_ = false;
};

// True when o refers to an object that exists and has not been destroyed.
inline bool IsAlive(const Object* o) { return o != nullptr && !o->destroyed(); }

// A destroy-aware handle: keeps the object's memory alive, but compares equal to nullptr once the
// object has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(std::shared_ptr<T> p) : p_(std::move(p)) {}
    template <class U>
    Ref(const Ref<U>& other) : p_(other.shared()) {}

    T* get() const { return IsAlive(p_.get()) ? p_.get() : nullptr; }
    T* operator->() const { return p_.get(); }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return IsAlive(p_.get()); }
    const std::shared_ptr<T>& shared() const { return p_; }

    friend bool operator==(const Ref& r, std::nullptr_t) { return !r; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }

private:
    std::shared_ptr<T> p_;
};

}  // namespace platform
