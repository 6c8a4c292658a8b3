#pragma once
// A body the 2D physics scene moves: its object's transform follows it after every step.
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/world/Component.h"

class b2Body;

namespace platform {

enum class RigidbodyType2D : int32_t { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D : int32_t { Force = 0, Impulse = 1 };

class Rigidbody2D : public Component {
public:
    Rigidbody2D();
    ~Rigidbody2D() override;
    std::string_view typeName() const override { return "Rigidbody2D"; }

    RigidbodyType2D bodyType() const { return bodyType_; }
    void SetBodyType(RigidbodyType2D type);
    bool isKinematic() const { return bodyType_ == RigidbodyType2D::Kinematic; }
    void SetIsKinematic(bool on) { SetBodyType(on ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }

    // The body's mass in kilograms; the colliders' densities are scaled to give it.
    float mass() const { return mass_; }
    void SetMass(float mass);
    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float scale);
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool on);
    // A body that is not simulated takes part in nothing (no steps, contacts or queries).
    bool simulated() const { return simulated_; }
    void SetSimulated(bool on);

    Vector2 velocity() const;
    void SetVelocity(Vector2 v);
    // Degrees per second.
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    Vector2 position() const;
    // Degrees.
    float rotation() const;

    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
    // Moves a kinematic body to the point over the next step (a teleport for the others).
    void MovePosition(Vector2 position);
    bool IsAwake() const;
    void WakeUp();
    bool IsTouching(const class Collider2D* collider) const;

    b2Body* body() const { return body_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class Collider2D;  // colliders re-weigh their body as they come and go
    void applySettings();
    void applyMass();

    b2Body* body_ = nullptr;
    RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
    float mass_ = 1;
    float gravityScale_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool freezeRotation_ = false;
    bool simulated_ = true;
    // Set before the body exists; applied when it is made.
    Vector2 pendingVelocity_;
    float pendingAngularVelocity_ = 0;
};

}  // namespace platform
